/*
 * Turns one machine specification into an SVG file, a TikZ picture or a LaTeX document. The
 * command line is parsed first, and it either ends the run with a status or yields the settings
 * that the later steps read. The input is then read whole, drawn in memory and written to standard
 * output or a file. Failures travel back as values and end as status 1, or 2 for a bad command
 * line, while exhausted memory travels as std::bad_alloc to the outermost function.
 */
#include "export_run.hpp"

#include <new>
#include <optional>
#include <quillmap/quillmap.hpp>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/output.hpp"
#include "platform/platform.hpp"
#include "platform/read_to_end.hpp"
#include "text/control_escapes.hpp"

namespace quillmap::exporting {

namespace {

constexpr std::string_view kUsage =
    "Usage: quillmap-export --format <FORMAT> [--fit] [--input <INPUT>] [--output <OUTPUT>]\n";
// Static text, so that it can still be written when an allocation has just failed.
constexpr std::string_view kOutOfMemoryMessage = "Out of memory\n";
constexpr int kStandardInput = 0;

enum class Format { Svg, Tikz, Latex };

// `format` is empty only while parsing: a successful parse always sets it. An absent `input` or
// `output`, or the value "-", selects the standard stream.
struct Args {
  std::optional<Format> format;
  bool fit = false;
  std::optional<std::string> input;
  std::optional<std::string> output;
};

std::string help_text() {
  std::string text =
      "Writes a state machine's drawing as a standalone SVG file, a TikZ picture or a LaTeX "
      "document\n\n";
  text += kUsage;
  text +=
      "\nOptions:\n"
      "      --format <FORMAT>  svg: the SVG file to open on its own; tikz: the tikzpicture to\n"
      "                         \\input; latex: a document of one page the size of the picture\n"
      "      --fit              Widen the view to hold everything drawn\n"
      "      --input <INPUT>    The specification file to read (standard input without it, or\n"
      "                         with -)\n"
      "      --output <OUTPUT>  The file to write (standard output without it, or with -)\n"
      "  -h, --help             Print help\n"
      "  -V, --version          Print version\n";
  return text;
}

void write_to(platform::Stream stream, std::string_view text) {
  // A closed pipe or a full disk must not change how the run ends.
  (void)write_all_to(platform::stream_descriptor(stream), text);
}

// A command line the program cannot run: the problem, the usage and status 2.
int usage_error(std::string_view problem) {
  std::string text = "error: ";
  text += problem;
  text += "\n\n";
  text += kUsage;
  text += "\nFor more information, try '--help'.\n";
  write_to(platform::Stream::Error, text);
  return 2;
}

// Escapes control characters in what the user typed, so that echoing it in an error message cannot
// drive the terminal.
std::string quoted(std::string_view argument) {
  std::string text = "'";
  text::append_escaping_terminal_controls(text, argument);
  text += '\'';
  return text;
}

// Every run failure is one plain line on standard error and status 1.
int fail(std::string message) {
  message += '\n';
  write_to(platform::Stream::Error, message);
  return 1;
}

// Matches exactly and in lower case: "svg" is found, while "SVG" gives nothing, which the parser
// reports as a usage error.
std::optional<Format> format_named(std::string_view name) {
  if (name == "svg") return Format::Svg;
  if (name == "tikz") return Format::Tikz;
  if (name == "latex") return Format::Latex;
  return std::nullopt;
}

// The arguments, or the exit status of a run that ends with them.
std::variant<Args, int> parse(const std::vector<std::string>& arguments) {
  Args args;
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    std::string_view argument = arguments[i];
    // Splits "--name=value" at the first equals sign, so "--output=a=b" gives the name "--output"
    // and the value "a=b". An argument that doesn't start with two dashes is left whole. The views
    // point into `arguments`, which outlives them.
    std::optional<std::string_view> attached;
    if (const std::size_t equals = argument.find('=');
        argument.starts_with("--") && equals != std::string_view::npos) {
      attached = argument.substr(equals + 1);
      argument = argument.substr(0, equals);
    }
    if (argument == "-h" || argument == "--help") {
      write_to(platform::Stream::Output, help_text());
      return 0;
    }
    if (argument == "-V" || argument == "--version") {
      write_to(platform::Stream::Output, "quillmap-export " + std::string(version) + "\n");
      return 0;
    }
    // With a value attached, as in "--fit=yes", this doesn't match and the argument ends up
    // reported as unexpected.
    if (argument == "--fit" && !attached) {
      args.fit = true;
      continue;
    }
    if (argument == "--format" || argument == "--input" || argument == "--output") {
      std::string value;
      if (attached) {
        value = std::string(*attached);
      } else if (i + 1 < arguments.size()) {
        // The next argument is taken as the value whatever it looks like, and the index moves past
        // it so that the loop doesn't read it again as an option.
        value = arguments[++i];
      } else {
        return usage_error("a value is required for '" + std::string(argument) + " <" +
                           (argument == "--format"  ? "FORMAT"
                            : argument == "--input" ? "INPUT"
                                                    : "OUTPUT") +
                           ">' but none was supplied");
      }
      if (argument == "--format") {
        // When an option is repeated, the last value wins, but each format must be valid when it
        // is met.
        args.format = format_named(value);
        if (!args.format) {
          return usage_error("invalid value " + quoted(value) +
                             " for '--format <FORMAT>': expected svg, tikz or latex");
        }
      } else if (argument == "--input") {
        args.input = value;
      } else {
        args.output = value;
      }
      continue;
    }
    // Quotes the argument as typed, since `argument` may have lost its "=value" part by now.
    return usage_error("unexpected argument " + quoted(arguments[i]));
  }
  // Checked after the loop, so that help and version work without a format.
  if (!args.format)
    return usage_error("the following required argument was not provided: --format <FORMAT>");
  return args;
}

// The whole input, or the message of the failure to read it.
std::variant<std::string, std::string> read_input(const std::optional<std::string>& path) {
  int fd = kStandardInput;
  // Remembers whether the descriptor was opened here: standard input is never closed by this
  // function.
  const bool from_file = path.has_value() && *path != "-";
  if (from_file) {
    const platform::OpenResult opened = platform::open_for_reading(*path);
    if (opened.error != 0) {
      // Both alternatives are strings, so the index alone tells text (0) from a failure message
      // (1), and it must be named when constructing.
      return std::variant<std::string, std::string>(
          std::in_place_index<1>,
          "Failed to open input file: " + platform::error_text(opened.error));
    }
    fd = opened.fd;
  }
  std::string bytes;
  int error = 0;
  try {
    error = platform::read_to_end(fd, bytes);
  } catch (const std::bad_alloc&) {
    // The descriptor has to be closed before the exception leaves, as nothing further up knows of
    // it.
    if (from_file) platform::close_file(fd);
    throw;
  }
  if (from_file) platform::close_file(fd);
  if (error != 0) {
    return std::variant<std::string, std::string>(
        std::in_place_index<1>, "Malformed machine specification: " + platform::error_text(error));
  }
  return std::variant<std::string, std::string>(std::in_place_index<0>, std::move(bytes));
}

Result exported(std::string_view json, const Args& args) {
  // Relies on the parser having set the format; dereferencing an empty optional would be
  // undefined.
  switch (*args.format) {
    case Format::Svg: {
      Result drawn = render_machine(json, Options{args.fit});
      // A failure passes through unchanged; only a finished drawing is made into a standalone
      // file.
      if (std::holds_alternative<Failure>(drawn)) return drawn;
      return standalone_svg(std::get<std::string>(drawn));
    }
    case Format::Tikz:
      return render_tikz(json, PictureOptions{args.fit, 1});
    case Format::Latex:
      break;
  }
  return render_latex(json, PictureOptions{args.fit, 1});
}

int run_export() {
  const auto parsed = parse(platform::arguments());
  // An int means the run is already over: 0 after help or version, 2 after a usage error.
  if (const int* status = std::get_if<int>(&parsed)) return *status;
  const Args& args = std::get<Args>(parsed);

  auto input = read_input(args.input);
  if (input.index() == 1) return fail(std::move(std::get<1>(input)));
  // The output is whole before any destination is touched, so a run that cannot finish it
  // leaves an existing output file as it was.
  Result result = exported(std::get<0>(input), args);
  // The specification isn't needed once the result exists, so its text is dropped before the
  // output is written.
  std::get<0>(input) = std::string();
  if (auto* failure = std::get_if<Failure>(&result)) {
    // Rethrown as an exception so that it ends in the same handler as a failed allocation, instead
    // of building a longer message on the heap.
    if (failure->kind == FailureKind::OutOfMemory) throw std::bad_alloc();
    return fail(std::move(failure->message));
  }
  std::string& output = std::get<std::string>(result);

  if (!args.output.has_value() || *args.output == "-") {
    // As the program prints its document: one line, ended.
    if (*args.format == Format::Svg) output += '\n';
    if (auto failure =
            write_all_to(platform::stream_descriptor(platform::Stream::Output), output)) {
      return fail("Failed to write to standard output: " + *failure);
    }
    return 0;
  }
  const platform::OpenResult opened = platform::open_for_writing(*args.output);
  if (opened.error != 0) {
    return fail("Failed to open output file: " + platform::error_text(opened.error));
  }
  auto failure = write_over_file(opened.fd, output);
  // Closed before the failure is looked at, so that both outcomes release the descriptor.
  platform::close_file(opened.fd);
  if (failure) return fail("Failed to write output file: " + *failure);
  return 0;
}

}  // namespace

int run(int argc, char** argv) {
  platform::ignore_output_signals();
  // Must come before the export starts, which takes its arguments from the platform layer and not
  // from `argv`.
  platform::remember_arguments(argc, argv);
  try {
    return run_export();
  } catch (const std::bad_alloc&) {
    // Nothing may be allocated here: the message is written from static text.
    (void)platform::write_some(platform::stream_descriptor(platform::Stream::Error),
                               kOutOfMemoryMessage.data(), kOutOfMemoryMessage.size());
    return 1;
  }
}

}  // namespace quillmap::exporting

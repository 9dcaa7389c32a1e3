// The command-line grammar and its reports on arbitrary argument vectors and environments.
//
// Input: one byte of environment facts, then NUL-separated pieces: the program path, the
// value of TERM when the facts say it is set, and the arguments.
//
// Properties: the outcome is an accepted command line or an exit with status 0 on standard
// output (help, version) or status 2 on standard error (a report); styling changes nothing
// but escape sequences, and appears exactly when the stream and the environment ask for it
// (the version line is always plain);
// accepted paths are non-empty and come from the arguments as typed.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "cli/command_line.hpp"
#include "cli/display_name.hpp"
#include "cli/styled_text.hpp"
#include "fuzz_check.hpp"

namespace quillmap::fuzz {
namespace {

enum Fact : unsigned {
  kOutputIsTerminal = 1,
  kErrorIsTerminal = 2,
  kTermSet = 4,
  kNoColor = 8,
  kUsageError = 16,  // report the arguments, joined, as a plain message instead
};

constexpr std::string_view kReportEnd = "\nFor more information, try '--help'.\n";
constexpr std::string_view kAbout =
    "Draws a state transition diagram from a specification file\n\n";

// Drops every select-graphic-rendition sequence, ESC [ digits and semicolons m.
std::string without_styling(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\x1b' && i + 1 < text.size() && text[i + 1] == '[') {
      std::size_t j = i + 2;
      while (j < text.size() && ((text[j] >= '0' && text[j] <= '9') || text[j] == ';')) ++j;
      if (j < text.size() && text[j] == 'm') {
        i = j;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

bool styling_wanted(const cli::Exit& exit, const cli::Environment& environment) {
  const bool terminal = exit.stream == cli::Stream::Output ? environment.output_is_terminal
                                                           : environment.error_is_terminal;
  return cli::styling_enabled(terminal, environment.term, environment.no_color_present);
}

void check_exit(const cli::Exit& styled, const cli::Exit& plain,
                const cli::Environment& environment, bool compare_styling) {
  check(styled.status == plain.status && styled.stream == plain.stream,
        "styling changes neither the status nor the stream", plain.text);
  if (plain.status == 0) {
    check(plain.stream == cli::Stream::Output, "help and version go to standard output");
    const std::string help_start =
        std::string(kAbout) + "Usage: " + environment.display_name + " [OPTIONS] --input <INPUT>\n";
    check(plain.text == "quillmap 0.1.0\n" || plain.text.starts_with(help_start),
          "status 0 comes with the version line or the help text", plain.text);
  } else {
    check(plain.status == 2, "a command line ends with status 0 or 2", plain.text);
    check(plain.stream == cli::Stream::Error, "reports go to standard error");
    check(plain.text.starts_with("error: ") && plain.text.ends_with(kReportEnd),
          "a report opens with error: and closes with the pointer to --help", plain.text);
  }
  if (!compare_styling) return;
  check(plain.text.find('\x1b') == std::string::npos, "unstyled text has no escapes", plain.text);
  if (styling_wanted(styled, environment) && !plain.text.starts_with("quillmap ")) {
    check(styled.text.find("\x1b[0m") != std::string::npos, "styled text has escapes", styled.text);
    check(without_styling(styled.text) == plain.text, "styling adds nothing but escapes",
          styled.text);
  } else {
    check(styled.text == plain.text, "styling stays off where it is not wanted", styled.text);
  }
}

void check_args(const cli::Args& args, const std::vector<std::string>& arguments) {
  check(!args.input.empty(), "an accepted input path is not empty");
  check(!args.output || !args.output->empty(), "an accepted output path is not empty");
  const auto typed = [&](const std::string& path) {
    for (const std::string& argument : arguments) {
      if (argument.ends_with(path)) return true;
    }
    return false;
  };
  check(typed(args.input), "the input path is the end of an argument as typed", args.input);
  check(!args.output || typed(*args.output), "the output path is the end of an argument",
        *args.output);
}

}  // namespace
}  // namespace quillmap::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quillmap;
  if (size == 0) return 0;
  const unsigned facts = data[0];
  const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);

  std::vector<std::string> pieces;
  std::size_t start = 0;
  for (;;) {
    const std::size_t nul = rest.find('\0', start);
    pieces.emplace_back(rest.substr(start, nul == std::string_view::npos ? nul : nul - start));
    if (nul == std::string_view::npos) break;
    start = nul + 1;
  }

  cli::Environment environment;
  std::size_t next = 0;
  environment.display_name = cli::display_name(pieces[next++]);
  if ((facts & fuzz::kTermSet) != 0 && next < pieces.size()) environment.term = pieces[next++];
  environment.output_is_terminal = (facts & fuzz::kOutputIsTerminal) != 0;
  environment.error_is_terminal = (facts & fuzz::kErrorIsTerminal) != 0;
  environment.no_color_present = (facts & fuzz::kNoColor) != 0;
  const std::vector<std::string> arguments(pieces.begin() + static_cast<std::ptrdiff_t>(next),
                                           pieces.end());

  cli::Environment unstyled = environment;
  unstyled.output_is_terminal = false;
  unstyled.error_is_terminal = false;

  // An escape typed in an argument could run into a sequence of the styling and look like one.
  bool escapes_typed = pieces.front().find('\x1b') != std::string::npos;
  for (const std::string& argument : arguments) {
    escapes_typed = escapes_typed || argument.find('\x1b') != std::string::npos;
  }

  if ((facts & fuzz::kUsageError) != 0) {
    std::string message;
    for (const std::string& argument : arguments) message += argument;
    if (message.find('\x1b') != std::string::npos) escapes_typed = true;
    const cli::Exit styled = cli::usage_error_exit(message, environment);
    const cli::Exit plain = cli::usage_error_exit(message, unstyled);
    fuzz::check(plain.status == 2, "a usage error ends with status 2");
    fuzz::check_exit(styled, plain, environment, !escapes_typed);
    return 0;
  }

  const cli::ParseOutcome styled = cli::Args::parse(arguments, environment);
  const cli::ParseOutcome plain = cli::Args::parse(arguments, unstyled);
  fuzz::check(styled.index() == plain.index(), "styling does not change acceptance");
  if (const auto* args = std::get_if<cli::Args>(&plain)) {
    const auto& again = std::get<cli::Args>(styled);
    fuzz::check(again.input == args->input && again.output == args->output,
                "the same command line gives the same arguments");
    fuzz::check_args(*args, arguments);
  } else {
    fuzz::check_exit(std::get<cli::Exit>(styled), std::get<cli::Exit>(plain), environment,
                     !escapes_typed);
  }
  return 0;
}

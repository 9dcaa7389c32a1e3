#include "check_run.hpp"

#include <new>
#include <quillmap/quillmap.hpp>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "api/fix_run.hpp"
#include "findings.hpp"
#include "platform/output.hpp"
#include "platform/platform.hpp"
#include "platform/read_to_end.hpp"
#include "text/control_escapes.hpp"

namespace quillmap::check {

namespace {

constexpr std::string_view kUsage = "Usage: quillmap-check [--strict] [--fix] FILE...\n";
constexpr std::string_view kOutOfMemoryMessage = "Out of memory\n";

std::string help_text() {
  std::string text =
      "Checks state machine specification files for failures and for what would look wrong in "
      "their drawings\n\n";
  text += kUsage;
  text +=
      "\nArguments:\n"
      "  FILE...        The specification files to check\n"
      "\nOptions:\n"
      "      --strict   Exit with status 1 when any warning was given\n"
      "      --fix      Make the fixes of the warnings in each file, and say what was fixed\n"
      "  -h, --help     Print help\n"
      "  -V, --version  Print version\n"
      "\nEach finding is one line on standard output:\n"
      "  FILE:LINE:COLUMN: error: MESSAGE\n"
      "  FILE:LINE:COLUMN: warning: MESSAGE [KIND]\n"
      "  FILE:LINE:COLUMN: error: \"WORD\" is accepted, expected rejected [test]\n"
      "A finding with no place in the file is \"FILE: error: MESSAGE\".\n"
      "\nWith --fix, each warning's first fix is made, and again while fixes remain; each fix\n"
      "made is a line before the findings that remain, placed where its warning was:\n"
      "  FILE:LINE:COLUMN: fixed: TITLE [KIND]\n"
      "The file is written only when it changed, through a new file beside it that takes its\n"
      "place; a file that is not a regular file, or may not be written, is refused.\n";
  return text;
}

void write_to(platform::Stream stream, std::string_view text) {
  // A closed pipe or a full disk must not change how the run ends.
  (void)write_all_to(platform::stream_descriptor(stream), text);
}

int usage_error(std::string_view argument) {
  std::string text = "error: unexpected argument '";
  text::append_escaping_controls(text, argument);
  text += "'\n\n";
  text += kUsage;
  text += "\nFor more information, try '--help'.\n";
  write_to(platform::Stream::Error, text);
  return 2;
}

int missing_files_error() {
  std::string text = "error: no FILE to check was given\n\n";
  text += kUsage;
  text += "\nFor more information, try '--help'.\n";
  write_to(platform::Stream::Error, text);
  return 2;
}

// The whole file, or the failure the program would report for it: the same messages as
// `quillmap --input FILE`. A file too big to hold throws std::bad_alloc, its descriptor closed.
std::variant<std::string, Failure> read_whole(const std::string& path) {
  const platform::OpenResult opened = platform::open_for_reading(path);
  if (opened.error != 0) {
    return make_failure(FailureKind::Specification,
                        "Failed to open input file: " + platform::error_text(opened.error));
  }
  std::string bytes;
  int error = 0;
  try {
    error = platform::read_to_end(opened.fd, bytes);
  } catch (const std::bad_alloc&) {
    platform::close_file(opened.fd);
    throw;
  }
  platform::close_file(opened.fd);
  if (error != 0) {
    return make_failure(FailureKind::Specification,
                        "Malformed machine specification: " + platform::error_text(error));
  }
  return bytes;
}

struct Outcome {
  bool failed = false;
  bool warned = false;
};

// Fixes the machine read from `path` and writes it back when it changed; the fixes made and the
// findings that remain go into `findings`.
Outcome fix_file(const std::string& path, const std::string& bytes, std::string& findings) {
  std::variant<FixRun, Failure> fixed = fix_machine(bytes, Options{});
  if (const auto* failure = std::get_if<Failure>(&fixed)) {
    append_failure(findings, path, *failure);
    return {true, false};
  }
  const FixRun& run = std::get<FixRun>(fixed);
  if (run.text != bytes) {
    if (const int error = platform::replace_file_content(path, run.text); error != 0) {
      append_failure(findings, path,
                     make_failure(FailureKind::Specification,
                                  "Failed to write fixed file: " + platform::error_text(error)));
      return {true, false};
    }
  }
  append_fixes(findings, path, run.applied);
  append_warnings(findings, path, run.inspection);
  const bool failed = append_tests(findings, path, run.inspection);
  return {failed, !run.inspection.warnings.empty()};
}

// Checks one file, or fixes it, and appends its findings to `findings`. A file too big to read
// or draw is one finding, "FILE: error: Out of memory", and the files after it are still
// checked.
Outcome check_file(const std::string& path, bool fix, std::string& findings) {
  Outcome outcome;
  try {
    // Only a regular file is fixed; anything else is not read either (a pipe would be drained).
    const platform::PathKind kind = fix ? platform::path_kind(path) : platform::PathKind{};
    if (fix && kind.error == 0 && !kind.regular) {
      append_failure(findings, path,
                     make_failure(FailureKind::Specification,
                                  "Failed to write fixed file: not a regular file"));
      return {true, false};
    }
    auto read = read_whole(path);
    if (auto* failure = std::get_if<Failure>(&read)) {
      append_failure(findings, path, *failure);
      outcome.failed = true;
      return outcome;
    }
    if (fix) return fix_file(path, std::get<std::string>(read), findings);
    InspectionResult inspected = inspect_machine(std::get<std::string>(read));
    std::get<std::string>(read) = std::string();
    if (const auto* drawn_failure = std::get_if<Failure>(&inspected)) {
      append_failure(findings, path, *drawn_failure);
      outcome.failed = true;
    } else {
      const Inspection& inspection = std::get<Inspection>(inspected);
      append_warnings(findings, path, inspection);
      outcome.warned = !inspection.warnings.empty();
      outcome.failed = append_tests(findings, path, inspection);
    }
  } catch (const std::bad_alloc&) {
    findings.clear();
    findings.shrink_to_fit();
    append_failure(findings, path, make_failure(FailureKind::OutOfMemory, "Out of memory"));
    outcome.failed = true;
  }
  return outcome;
}

int run_checks() {
  const std::vector<std::string>& arguments = platform::arguments();
  bool strict = false;
  bool fix = false;
  bool operands_only = false;
  std::vector<const std::string*> files;
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (operands_only || argument == "-" || !argument.starts_with('-')) {
      files.push_back(&argument);
    } else if (argument == "--") {
      operands_only = true;
    } else if (argument == "--strict") {
      strict = true;
    } else if (argument == "--fix") {
      fix = true;
    } else if (argument == "-h" || argument == "--help") {
      write_to(platform::Stream::Output, help_text());
      return 0;
    } else if (argument == "-V" || argument == "--version") {
      std::string text = "quillmap-check ";
      text += version;
      text += '\n';
      write_to(platform::Stream::Output, text);
      return 0;
    } else {
      return usage_error(argument);
    }
  }
  if (files.empty()) return missing_files_error();

  bool failed = false;
  bool warned = false;
  std::string findings;
  for (const std::string* file : files) {
    findings.clear();
    const Outcome outcome = check_file(*file, fix, findings);
    failed = failed || outcome.failed;
    warned = warned || outcome.warned;
    // Findings that cannot be written are lost to whoever runs the check: that fails the run
    // as the program fails it, and no file after is checked.
    if (auto failure =
            write_all_to(platform::stream_descriptor(platform::Stream::Output), findings)) {
      std::string text = "Failed to write to standard output: ";
      text += *failure;
      text += '\n';
      write_to(platform::Stream::Error, text);
      return 1;
    }
  }
  return failed || (strict && warned) ? 1 : 0;
}

}  // namespace

int run(int argc, char** argv) {
  platform::ignore_output_signals();
  platform::remember_arguments(argc, argv);
  try {
    return run_checks();
  } catch (const std::bad_alloc&) {
    // Nothing may be allocated here: the message is written from static text.
    (void)platform::write_some(platform::stream_descriptor(platform::Stream::Error),
                               kOutOfMemoryMessage.data(), kOutOfMemoryMessage.size());
    return 1;
  }
}

}  // namespace quillmap::check

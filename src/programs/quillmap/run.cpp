#include "run.hpp"

#include <new>
#include <quillmap/fd.hpp>
#include <quillmap/quillmap.hpp>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "api/drawing.hpp"
#include "cli/command_line.hpp"
#include "cli/display_name.hpp"
#include "platform/output.hpp"
#include "platform/platform.hpp"

namespace quillmap {

namespace {

constexpr std::string_view kOutOfMemoryMessage = "Out of memory\n";

// The message a failing standard-output write is reported with, before the system's text.
constexpr std::string_view kStandardOutputFailurePrefix = "Failed to write to standard output: ";

// The facts of the process that the command line's texts depend on.
cli::Environment current_environment() {
  const std::vector<std::string>& arguments = platform::arguments();
  cli::Environment environment;
  environment.display_name = cli::display_name(
      arguments.empty() ? std::string_view() : std::string_view(arguments.front()));
  environment.output_is_terminal = platform::is_terminal(platform::Stream::Output);
  environment.error_is_terminal = platform::is_terminal(platform::Stream::Error);
  environment.term = platform::environment_variable("TERM");
  environment.no_color_present = platform::environment_variable("NO_COLOR").has_value();
  return environment;
}

// The system's stream the command line's text is meant for.
platform::Stream system_stream(cli::Stream stream) {
  return stream == cli::Stream::Error ? platform::Stream::Error : platform::Stream::Output;
}

// Help, version and command-line reports: a closed pipe or a full disk must not change how
// the run ends, so a failed write is dropped.
int end_with(const cli::Exit& exit) {
  (void)write_all_to(platform::stream_descriptor(system_stream(exit.stream)), exit.text);
  return exit.status;
}

// The report of a plain message on standard error, status 2.
int exit_with_usage_error(std::string_view message, const cli::Environment& environment) {
  return end_with(cli::usage_error_exit(message, environment));
}

// Every run failure is one plain line on standard error and status 1.
int fail(std::string message) {
  message += '\n';
  (void)write_all_to(platform::stream_descriptor(platform::Stream::Error), message);
  return 1;
}

// Nothing may be allocated here: the message is written from static text.
int fail_out_of_memory() {
  (void)platform::write_some(platform::stream_descriptor(platform::Stream::Error),
                             kOutOfMemoryMessage.data(), kOutOfMemoryMessage.size());
  return 1;
}

int run_job(int argc, char** argv, const diagram::System& system) {
  platform::remember_arguments(argc, argv);

  const std::vector<std::string>& arguments = platform::arguments();
  const cli::Environment environment = current_environment();
  const cli::ParseOutcome parsed =
      cli::Args::parse(arguments.empty() ? std::span<const std::string>()
                                         : std::span<const std::string>(arguments).subspan(1),
                       environment);
  if (const auto* ending = std::get_if<cli::Exit>(&parsed)) return end_with(*ending);
  const cli::Args& args = std::get<cli::Args>(parsed);
  // The parser already refuses a command line without --input, so this branch does not run
  // today; it stays as the run's own guard (with its own wording and full usage) so that an
  // accepted command line without an input can never reach the reader.
  if (args.input.empty()) {
    return exit_with_usage_error("The following required argument was not provided: input",
                                 environment);
  }

  const platform::OpenResult input = platform::open_for_reading(args.input);
  if (input.error != 0) {
    return fail("Failed to open input file: " + platform::error_text(input.error));
  }
  // The document is whole before any destination is touched, so a run that cannot finish it
  // (out of memory above all) leaves an existing output file as it was.
  Result drawn = render_machine_fd(input.fd, system);
  platform::close_file(input.fd);
  if (auto* failure = std::get_if<Failure>(&drawn)) {
    if (failure->kind == FailureKind::OutOfMemory) return fail_out_of_memory();
    return fail(std::move(failure->message));
  }
  std::string& document = std::get<std::string>(drawn);

  // Only now, with every name found, is the destination chosen and a file touched.
  const bool to_standard_output = !args.output.has_value() || *args.output == "-";
  if (to_standard_output) {
    document += '\n';
    const int output_fd = platform::stream_descriptor(platform::Stream::Output);
    if (auto failure = write_all_to(output_fd, document)) {
      return fail(std::string(kStandardOutputFailurePrefix) + *failure);
    }
    return 0;
  }
  const platform::OpenResult output = platform::open_for_writing(*args.output);
  if (output.error != 0) {
    return fail("Failed to open output file: " + platform::error_text(output.error));
  }
  auto failure = write_over_file(output.fd, document);
  platform::close_file(output.fd);
  if (failure) return fail("Failed to write output file: " + *failure);
  return 0;
}

}  // namespace

int run(int argc, char** argv) {
  return run(argc, argv, platform_system());
}

int run(int argc, char** argv, const diagram::System& system) {
  platform::ignore_output_signals();
  try {
    return run_job(argc, argv, system);
  } catch (const std::bad_alloc&) {
    return fail_out_of_memory();
  }
}

}  // namespace quillmap

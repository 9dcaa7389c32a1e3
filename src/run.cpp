#include "run.hpp"

#include <new>
#include <string_view>
#include <variant>

#include "cli/args.hpp"
#include "diagram/states.hpp"
#include "diagram/transitions.hpp"
#include "output.hpp"
#include "platform.hpp"
#include "format/machine_reader.hpp"

namespace quillmap {

namespace {

constexpr double kDocumentScale = 5;
constexpr double kScaleCentre = -8;
constexpr std::string_view kOutOfMemoryMessage = "Out of memory\n";

// Every run failure is one plain line on standard error and status 1.
int fail(std::string message) {
  message += '\n';
  (void)write_all_to(platform::stream_descriptor(platform::Stream::Error), message);
  return 1;
}

}  // namespace

std::optional<std::string> draw_machine(format::ByteSource& source, format::StateMachine& machine,
                                        diagram::Svg& canvas) {
  format::SpecificationResult read = format::read_specification(source);
  if (auto* error = std::get_if<format::SpecificationError>(&read)) {
    return "Malformed machine specification: " + error->text();
  }
  machine = std::move(std::get<format::StateMachine>(read));

  const diagram::PositionTable positions = diagram::lay_out_states(machine, canvas);
  if (auto failure = diagram::draw_start_marker(machine.start, positions, canvas)) return failure;
  return diagram::draw_transitions(machine.transitions, positions, canvas);
}

std::string render_document(const diagram::Svg& canvas) {
  return diagram::render_scaled(canvas, kDocumentScale, kScaleCentre, kScaleCentre);
}

std::string render_document(diagram::Svg&& canvas) {
  return diagram::render_scaled(std::move(canvas), kDocumentScale, kScaleCentre, kScaleCentre);
}

namespace {

int run_job(int argc, char** argv) {
  platform::remember_arguments(argc, argv);

  const cli::Args args = cli::Args::parse();
  if (args.input.empty()) {
    cli::exit_with_usage_error("The following required argument was not provided: input");
  }

  const platform::OpenResult input = platform::open_for_reading(args.input);
  if (input.error != 0) {
    return fail("Failed to open input file: " + platform::error_text(input.error));
  }

  format::StateMachine machine;
  diagram::Svg canvas;
  {
    format::FileSource source(input.fd);
    if (auto failure = draw_machine(source, machine, canvas)) return fail(std::move(*failure));
  }
  platform::close_file(input.fd);

  // The document is whole before any destination is touched, so a run that cannot finish it
  // (out of memory above all) leaves an existing output file as it was.
  std::string document = render_document(std::move(canvas));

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
  platform::ignore_output_signals();
  try {
    return run_job(argc, argv);
  } catch (const std::bad_alloc&) {
    // Nothing may be allocated here: the message is written from static text.
    (void)platform::write_some(platform::stream_descriptor(platform::Stream::Error),
                               kOutOfMemoryMessage.data(), kOutOfMemoryMessage.size());
    return 1;
  }
}

}  // namespace quillmap

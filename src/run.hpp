// The run driver: one straight pass from the command line to the written document, and the
// one place where failures become messages and exit statuses.
#pragma once

#include <optional>
#include <string>

#include "diagram/svg.hpp"
#include "format/byte_source.hpp"
#include "format/state_machine.hpp"

namespace quillmap {

// The message a failing standard-output write is reported with, before the system's text.
inline constexpr std::string_view kStandardOutputFailurePrefix =
    "Failed to write to standard output: ";

// Reads the specification from `source` into `machine` and draws every state, the start
// marker and every transition onto `canvas`. Returns the run's failure message, if any.
// The canvas borrows names and labels from `machine`, which must outlive it.
std::optional<std::string> draw_machine(format::ByteSource& source, format::StateMachine& machine,
                                        diagram::Svg& canvas);

// Scales the drawn canvas by 5 about (-8, -8) and renders the document text. The second form
// uses the canvas up as it writes, so the two are never both whole in memory.
std::string render_document(const diagram::Svg& canvas);
std::string render_document(diagram::Svg&& canvas);

// Runs the whole job and returns the exit status.
int run(int argc, char** argv);

}  // namespace quillmap

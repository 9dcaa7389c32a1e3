// The steps from a machine's bytes to its document, one by one: what the public functions of
// quillmap.hpp are made of, open to the benchmarks and fuzzers that take a step at a time.
#pragma once

#include <optional>
#include <quillmap/quillmap.hpp>
#include <string>

#include "diagram/svg.hpp"
#include "format/byte_source.hpp"
#include "format/state_machine.hpp"

namespace quillmap {

// Reads the machine from `source` into `machine` and draws every state, the start marker and
// every transition onto `canvas`. A failure comes back as the program's message for it (kind
// Specification or UnknownState). The canvas borrows names and labels from `machine`, which
// must outlive it.
std::optional<Failure> draw_machine(format::ByteSource& source, format::StateMachine& machine,
                                    diagram::Svg& canvas);

// Scales the drawn canvas by 5 about (-8, -8) and renders the document text. The second form
// uses the canvas up as it writes, so the two are never both whole in memory.
std::string render_document(const diagram::Svg& canvas);
std::string render_document(diagram::Svg&& canvas);

}  // namespace quillmap

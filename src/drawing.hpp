// The steps from a machine's bytes to its document, one by one: what the public functions of
// quillmap.hpp are made of, open to the benchmarks and fuzzers that take a step at a time.
#pragma once

#include <optional>
#include <quillmap/quillmap.hpp>
#include <string>

#include "diagram/canvas_runs.hpp"
#include "diagram/svg.hpp"
#include "format/byte_source.hpp"
#include "format/source_spans.hpp"
#include "format/state_machine.hpp"

namespace quillmap {

// The document is the canvas scaled by this factor about (kScaleCentre, kScaleCentre).
inline constexpr double kDocumentScale = 5;
inline constexpr double kScaleCentre = -8;

// Reads the machine from `source` into `machine` and draws every state, the start marker and
// every transition onto `canvas`. A failure comes back as the program's message for it (kind
// Specification or UnknownState). The canvas borrows names and labels from `machine`, which
// must outlive it. For a map of the drawing, `spans` (given together with `runs`) receives where
// the reader found each part and `runs` what each part put on the canvas.
std::optional<Failure> draw_machine(format::ByteSource& source, format::StateMachine& machine,
                                    diagram::Svg& canvas, format::SourceSpans* spans = nullptr,
                                    diagram::DrawingRuns* runs = nullptr);

// Scales the drawn canvas by 5 about (-8, -8) and renders the document text. The second form
// uses the canvas up as it writes, so the two are never both whole in memory.
std::string render_document(const diagram::Svg& canvas);
std::string render_document(diagram::Svg&& canvas);

}  // namespace quillmap

// Where everything of a drawn machine stands in its document: each state, the start marker and
// each transition with its range of the path data, its text elements and its box.
#pragma once

#include <quillmap/quillmap.hpp>
#include <string>

#include "diagram/canvas_ranges.hpp"
#include "diagram/document.hpp"
#include "diagram/warnings.hpp"
#include "format/source_spans.hpp"
#include "format/state_machine.hpp"

namespace quillmap::diagram {

// The root element's children before the first text element: the background rect, the style
// sheet and the path.
inline constexpr std::uint64_t kFirstTextChild = 3;

// Writes the document of `canvas` scaled by `factor` about (`centre`, `centre`), using the
// canvas up as render_scaled does, and maps it while it is written: `map` gets every part of
// `machine` and `facts` what the warnings need besides. `ranges` says what each part drew on the
// canvas and `spans` where the reader found it (spans it lacks are left out of the map).
std::string render_mapped(Svg&& canvas, const format::StateMachine& machine,
                          const DrawingRanges& ranges, const format::SourceSpans& spans,
                          double factor, double centre, DrawingMap& map, DrawingFacts& facts);

// The map and facts of render_mapped without the document: the same numbers, and the view box
// as the document would give it, but the path ranges count instructions, not bytes, and no text
// is written. For looking at a drawing's warnings alone.
void measure_mapped(Svg&& canvas, const format::StateMachine& machine, const DrawingRanges& ranges,
                    const format::SourceSpans& spans, double factor, double centre, DrawingMap& map,
                    DrawingFacts& facts);

}  // namespace quillmap::diagram

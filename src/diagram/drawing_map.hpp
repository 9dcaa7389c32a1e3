// Where everything of a drawn machine stands in its document: each state, the start marker and
// each transition with its run of the path data, its text elements and its box.
#pragma once

#include <quillmap/quillmap.hpp>
#include <string_view>

#include "diagram/canvas_runs.hpp"
#include "diagram/svg.hpp"
#include "format/source_spans.hpp"
#include "format/state_machine.hpp"

namespace quillmap::diagram {

// The root element's children before the first text element: the background rect, the style
// sheet and the path.
inline constexpr std::uint64_t kFirstTextChild = 3;

// The map of the document that `canvas` gives when scaled by `factor` about (`centre`,
// `centre`), all but what only the document's text tells (the path runs and the view box).
// `runs` says what each part of `machine` drew on the canvas and `spans` where the reader
// found it (spans it lacks are left out of the map).
DrawingMap map_drawing(const format::StateMachine& machine, const Svg& canvas,
                       const DrawingRuns& runs, const format::SourceSpans& spans, double factor,
                       double centre);

// Fills in the rest from the document rendered from that canvas of `instructions` path
// instructions: each part's run of the path data and the view box.
void locate_in_document(DrawingMap& map, const DrawingRuns& runs, std::size_t instructions,
                        std::string_view document);

// The offsets in the value of the document's `d` attribute at which each of the given
// instruction indices starts, in increasing order; an index equal to the number of
// instructions gives the end of the value. Every instruction starts with its command letter,
// at the start of the value or after the single space that joins it to the one before.
std::vector<std::uint64_t> instruction_offsets(std::string_view path_data,
                                               const std::vector<std::size_t>& indices);

// The value of the document's one `d` attribute, as a view into the document.
std::string_view path_data(std::string_view document);

}  // namespace quillmap::diagram

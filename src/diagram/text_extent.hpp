// How much room a text element of the document takes: an estimate from the style sheet's font
// sizes and the advances of the browsers' default serif face, since the document names no font.
#pragma once

#include <string_view>

#include "diagram/canvas_lists.hpp"
#include "geometry/path_extent.hpp"

namespace quillmap::diagram {

// The style sheet's sizes in user units: a state's name x-large, a self-loop's label small, every
// other label medium. An accepting state's name is bold.
inline constexpr double kStateFontSize = 24;
inline constexpr double kSelfArrowFontSize = 13;
inline constexpr double kLabelFontSize = 16;

double font_size(const ExtraData& extra);

// The advance of the text as a browser lays it out, in ems: white space collapsed and trimmed
// as in an SVG text element, each printable ASCII character at its measured advance, other
// characters at half an em, wide East Asian ones at a whole em, combining marks at none.
double text_advance(std::string_view utf8, bool bold);

// The box of a text element anchored at (x, y) in the middle of its text and the middle of its
// lowercase letters, before any rotation: from 0.66 em above the anchor to 0.46 em below it.
// An empty text (or white space alone) gives the empty box.
geometry::Box unturned_text_box(std::string_view text, const ExtraData& extra, double x, double y);

// The upright box around that box turned by `degrees` about (cx, cy).
geometry::Box turned_box(const geometry::Box& box, double degrees, double cx, double cy);

}  // namespace quillmap::diagram

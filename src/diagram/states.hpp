// Placing the states on their grid, drawing them, and the start marker.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "diagram/canvas.hpp"
#include "diagram/canvas_ranges.hpp"
#include "format/state_machine.hpp"
#include "geometry/point.hpp"

namespace quillmap::diagram {

using Point = geometry::Point;

// The radius of a state's circle on the canvas; an accepting state's inner circle is one less.
inline constexpr double kStateRadius = 8;
// The distance between neighbouring cells' centres, across and down.
inline constexpr double kPitch = 32;

// Cell j of row i goes to ((j + 1) * 32, i * 32), empty cells and rows keeping their place. A
// state stands where the last cell that names it is.
Point position_of(const format::StateMachine& machine, format::NameIndex name);

// Draws each named cell's outline and name and adds its 16-unit square to the bounds; a name
// standing in several cells is drawn every time. With `ranges`, what each named cell drew and
// the name it holds are recorded there, in grid order.
void lay_out_states(const format::StateMachine& machine, Svg& canvas,
                    DrawingRanges* ranges = nullptr);

// What drawing the states will take, known before anything is drawn.
struct PlacedStates {
  std::size_t named_cells = 0;
  std::size_t accepting_cells = 0;
  std::size_t name_bytes = 0;

  // The instructions that drawing the states takes: three for each outline, three more for an
  // accepting state's inner circle.
  std::size_t instructions() const { return 3 * (named_cells + accepting_cells); }
};

// lay_out_states in two steps, for a document written while it is drawn: the bounds widened by
// every named cell's square, and then the outlines and names, drawn as lay_out_states draws
// them.
PlacedStates place_states(const format::StateMachine& machine, Svg& canvas);
void draw_states(const format::StateMachine& machine, Svg& canvas);

// An arrow with an empty label from the origin into the start state. Failures come back as the
// message text; nothing is printed here.
std::optional<std::string> draw_start_marker(const format::StateMachine& machine, Svg& canvas);

}  // namespace quillmap::diagram

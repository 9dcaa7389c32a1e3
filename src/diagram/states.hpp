// Placing the states on their grid, drawing them, and the start marker.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "diagram/canvas.hpp"
#include "diagram/canvas_ranges.hpp"
#include "diagram/position_table.hpp"
#include "format/state_machine.hpp"
#include "geometry/point.hpp"

namespace quillmap::diagram {

using Point = geometry::Point;

// The radius of a state's circle on the canvas; an accepting state's inner circle is one less.
inline constexpr double kStateRadius = 8;
// The distance between neighbouring cells' centres, across and down.
inline constexpr double kPitch = 32;

// Cell j of row i goes to ((j + 1) * 32, i * 32), empty cells and rows keeping their place. Each
// named cell adds its outline, its name and a 16-unit square to the bounds; a name standing in
// several cells is drawn every time, and the table keeps the last of its positions. The table
// takes its keys from the canvas's System. With `ranges`, what each named cell drew and the entry
// its name came to are recorded there, in grid order.
PositionTable lay_out_states(const format::StateMachine& machine, Svg& canvas,
                             DrawingRanges* ranges = nullptr);

// The states placed on their grid before anything is drawn: the table, and for every named
// cell in grid order the entry its name came to; which entries are accepting; and what
// drawing them will take.
struct PlacedStates {
  PositionTable positions;
  std::vector<std::uint32_t> cell_entries{};
  std::vector<std::uint8_t> accepting{};  // by entry
  std::size_t accepting_cells = 0;
  std::size_t name_bytes = 0;

  // The instructions that drawing the states takes: three for each outline, three more for an
  // accepting state's inner circle.
  std::size_t instructions() const { return 3 * (cell_entries.size() + accepting_cells); }
};

// lay_out_states in two steps, for a document written while it is drawn: the table, with the
// bounds widened by every named cell's square, and then the outlines and names, drawn as
// lay_out_states draws them.
PlacedStates place_states(const format::StateMachine& machine, Svg& canvas);
void draw_states(const format::StateMachine& machine, const PlacedStates& placed, Svg& canvas);

// An arrow with an empty label from the origin into the start state. Failures come back as the
// message text; nothing is printed here.
std::optional<std::string> draw_start_marker(std::string_view start, const PositionTable& positions,
                                             Svg& canvas);

}  // namespace quillmap::diagram

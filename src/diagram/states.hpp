// Placing the states on their grid, drawing them, and the start marker.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "diagram/canvas_runs.hpp"
#include "diagram/position_table.hpp"
#include "diagram/svg.hpp"
#include "format/state_machine.hpp"
#include "geometry/point.hpp"

namespace quillmap::diagram {

using Point = geometry::Point;

// The radius of a state's circle on the canvas; an accepting state's inner circle is one less.
inline constexpr double kStateRadius = 8;

// Cell j of row i goes to ((j + 1) * 32, i * 32), empty cells and rows keeping their place. Each
// named cell adds its outline, its name and a 16-unit square to the bounds; a name standing in
// several cells is drawn every time, and the table keeps the last of its positions. With `runs`,
// what each named cell drew and the entry its name came to are recorded there, in grid order.
PositionTable lay_out_states(const format::StateMachine& machine, Svg& canvas,
                             DrawingRuns* runs = nullptr);

// lay_out_states in two steps, for a document written while it is drawn: the table, with the
// bounds widened by every named cell's square, and then the outlines and names, drawn as
// lay_out_states draws them.
PositionTable place_states(const format::StateMachine& machine, Svg& canvas);
void draw_states(const format::StateMachine& machine, Svg& canvas);

// An arrow with an empty label from the origin into the start state. Failures come back as the
// message text; nothing is printed here.
std::optional<std::string> draw_start_marker(std::string_view start, const PositionTable& positions,
                                             Svg& canvas);

}  // namespace quillmap::diagram

#include "diagram/states.hpp"

#include <array>
#include <span>

#include "format/value_description.hpp"
#include "geometry/transforms.hpp"
#include "text/control_escapes.hpp"

namespace quillmap::diagram {

namespace {

using geometry::PathInstruction;

// A circle of radius 8 about the origin from its top point, then for an accepting state a circle
// of radius 7 inside it. The radii of 1 are deliberately too small: a reader enlarges each arc to
// the half circle over its end points, so the stored radii stay the same at any scale.
constexpr std::array<PathInstruction, 6> kOutline{
    geometry::MoveTo{0, -8},
    geometry::ArcBy{1, 1, 0, false, false, 0, 16},
    geometry::ArcBy{1, 1, 0, false, false, 0, -16},
    geometry::MoveBy{0, 1},
    geometry::ArcBy{1, 1, 0, false, false, 0, 14},
    geometry::ArcBy{1, 1, 0, false, false, 0, -14},
};
constexpr std::size_t kPlainSteps = 3;

}  // namespace

namespace {

std::size_t named_cells(const format::StateMachine& machine) {
  std::size_t named = 0;
  for (const format::Row& row : machine.states) {
    for (const format::Cell& cell : row) named += cell.has_value() ? 1 : 0;
  }
  return named;
}

// Hands each named cell to `visit` with its name and its place, in grid order.
template <class Visit>
void each_named_cell(const format::StateMachine& machine, Visit&& visit) {
  for (std::size_t i = 0; i < machine.states.size(); ++i) {
    const format::Row& row = machine.states[i];
    for (std::size_t j = 0; j < row.size(); ++j) {
      if (!row[j].has_value()) continue;
      visit(*row[j], static_cast<double>(j + 1) * kPitch, static_cast<double>(i) * kPitch);
    }
  }
}

void draw_state(const std::string& name, double x, double y, bool accepting, Svg& canvas) {
  // Only the first move depends on where the state is.
  canvas.paths.push_back(geometry::translated(kOutline[0], x, y));
  if (!canvas.paths.start_run(RunKind::StateOutline, accepting ? 1 : 0)) {
    const auto outline = std::span(kOutline).first(accepting ? kOutline.size() : kPlainSteps);
    for (const PathInstruction& step : outline.subspan(1)) {
      canvas.paths.push_back(geometry::translated(step, x, y));
    }
    canvas.paths.end_run();
  }
  canvas.texts.push_back(
      TextItem{name, x, y, accepting ? ExtraData{FinalState{}} : ExtraData{State{}}});
}

void take_in_state(double x, double y, Svg& canvas) {
  canvas.min_x = smaller(canvas.min_x, x - kStateRadius);
  canvas.min_y = smaller(canvas.min_y, y - kStateRadius);
  canvas.max_x = larger(canvas.max_x, x + kStateRadius);
  canvas.max_y = larger(canvas.max_y, y + kStateRadius);
}

}  // namespace

PositionTable lay_out_states(const format::StateMachine& machine, Svg& canvas,
                             DrawingRanges* ranges) {
  const std::size_t named = named_cells(machine);
  PositionTable positions(canvas.system());
  positions.reserve(named);
  if (ranges != nullptr) {
    ranges->states.reserve(ranges->states.size() + named);
    ranges->state_entries.reserve(ranges->state_entries.size() + named);
  }
  each_named_cell(machine, [&](const std::string& name, double x, double y) {
    const CanvasRange range = range_from(canvas);
    draw_state(name, x, y, machine.accept.contains(name), canvas);
    take_in_state(x, y, canvas);
    const std::size_t entry = positions.insert_or_assign(std::string_view(name), Point{x, y});
    if (ranges != nullptr) {
      ranges->states.push_back(range_to(range, canvas));
      ranges->state_entries.push_back(entry);
    }
  });
  if (ranges != nullptr) ranges->entries = positions.size();
  return positions;
}

PlacedStates place_states(const format::StateMachine& machine, Svg& canvas) {
  PlacedStates placed{.positions = PositionTable(canvas.system())};
  const std::size_t named = named_cells(machine);
  placed.positions.reserve(named);
  placed.cell_entries.reserve(named);
  each_named_cell(machine, [&](const std::string& name, double x, double y) {
    take_in_state(x, y, canvas);
    placed.cell_entries.push_back(
        static_cast<std::uint32_t>(placed.positions.insert_or_assign(name, Point{x, y})));
    placed.name_bytes += name.size();
  });
  // Each accepting name is looked up once here, instead of every cell's name in the set of
  // accepting names; a name that no cell has is passed over.
  placed.accepting.assign(placed.positions.size(), 0);
  for (const std::string& name : machine.accept) {
    const auto found = placed.positions.find(name);
    if (found != placed.positions.end()) placed.accepting[placed.positions.index_of(found)] = 1;
  }
  for (const std::uint32_t entry : placed.cell_entries) {
    placed.accepting_cells += placed.accepting[entry];
  }
  return placed;
}

void draw_states(const format::StateMachine& machine, const PlacedStates& placed, Svg& canvas) {
  std::size_t cell = 0;
  each_named_cell(machine, [&](const std::string& name, double x, double y) {
    draw_state(name, x, y, placed.accepting[placed.cell_entries[cell++]] != 0, canvas);
  });
}

std::optional<std::string> draw_start_marker(std::string_view start, const PositionTable& positions,
                                             Svg& canvas) {
  const auto found = positions.find(start);
  if (found == positions.end()) {
    std::string message = "Unknown start state '";
    text::append_escaping_controls(message, start);
    message += '\'';
    return message;
  }
  arrow(canvas, 0, 0, found->position.x, found->position.y, "");
  return std::nullopt;
}

}  // namespace quillmap::diagram

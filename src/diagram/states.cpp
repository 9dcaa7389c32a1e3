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

// Hands each named cell to `visit` with its name and its place, in grid order.
template <class Visit>
void each_named_cell(const format::StateMachine& machine, Visit&& visit) {
  for (std::size_t i = 0; i < machine.row_count(); ++i) {
    const std::span<const format::NameIndex> row = machine.row(i);
    for (std::size_t j = 0; j < row.size(); ++j) {
      if (row[j] == format::kNoName) continue;
      visit(row[j], static_cast<double>(j + 1) * kPitch, static_cast<double>(i) * kPitch);
    }
  }
}

void draw_state(std::string_view name, double x, double y, bool accepting, Svg& canvas) {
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

Point position_of(const format::StateMachine& machine, format::NameIndex name) {
  const format::Place place = machine.places[name];
  return Point{static_cast<double>(place.column + std::size_t{1}) * kPitch,
               static_cast<double>(place.row) * kPitch};
}

void lay_out_states(const format::StateMachine& machine, Svg& canvas, DrawingRanges* ranges) {
  if (ranges != nullptr) {
    ranges->states.reserve(ranges->states.size() + machine.named_cell_count);
    ranges->state_entries.reserve(ranges->state_entries.size() + machine.named_cell_count);
  }
  each_named_cell(machine, [&](format::NameIndex name, double x, double y) {
    const CanvasRange range = range_from(canvas);
    draw_state(machine.name(name), x, y, machine.is_accepting(name), canvas);
    take_in_state(x, y, canvas);
    if (ranges != nullptr) {
      ranges->states.push_back(range_to(range, canvas));
      ranges->state_entries.push_back(name);
    }
  });
  if (ranges != nullptr) ranges->entries = machine.names.size();
}

PlacedStates place_states(const format::StateMachine& machine, Svg& canvas) {
  PlacedStates placed;
  each_named_cell(machine, [&](format::NameIndex name, double x, double y) {
    take_in_state(x, y, canvas);
    ++placed.named_cells;
    placed.accepting_cells += machine.accepting[name];
    placed.name_bytes += machine.name(name).size();
  });
  return placed;
}

void draw_states(const format::StateMachine& machine, Svg& canvas) {
  each_named_cell(machine, [&](format::NameIndex name, double x, double y) {
    draw_state(machine.name(name), x, y, machine.is_accepting(name), canvas);
  });
}

std::optional<std::string> draw_start_marker(const format::StateMachine& machine, Svg& canvas) {
  if (!machine.is_state(machine.start)) {
    std::string message = "Unknown start state '";
    text::append_escaping_controls(message, machine.name(machine.start));
    message += '\'';
    return message;
  }
  const Point at = position_of(machine, machine.start);
  arrow(canvas, 0, 0, at.x, at.y, "");
  return std::nullopt;
}

}  // namespace quillmap::diagram

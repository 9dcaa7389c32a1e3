#include "diagram/transitions.hpp"

#include <array>
#include <cmath>
#include <numbers>
#include <string_view>

#include "geometry/transforms.hpp"
#include "geometry/trigonometry.hpp"
#include "text/control_escapes.hpp"

namespace quillmap::diagram {

namespace {

using geometry::PathInstruction;

constexpr double kEndOffset = 9;
constexpr double kEndAngle = std::numbers::pi / 4;
constexpr double kSelfLabelOffset = 11;
constexpr double kSelfExtent = 13;

// Three quarters of the circle of radius 2√2 about (0, -11), from (2, -9) over the top to
// (-2, -9), then a head pointing down and to the right into a state at the origin. As with the
// state outlines, the radii of 1 are enlarged by the reader to half circles.
constexpr std::array<PathInstruction, 7> kSelfLoop{
    geometry::MoveTo{2, -9},    geometry::ArcBy{1, 1, 0, false, false, -4, -4},
    geometry::MoveBy{4, 0},     geometry::ArcBy{1, 1, 0, false, false, -4, 4},
    geometry::VerticalBy{-1},   geometry::MoveBy{0, 1},
    geometry::HorizontalBy{-1},
};

// A loop above its state reaches 13 units above the centre, one below 13 units below.
void take_in_self_loop(double y, bool top, Svg& canvas) {
  if (top) {
    canvas.min_y = smaller(canvas.min_y, y - kSelfExtent);
  } else {
    canvas.max_y = larger(canvas.max_y, y + kSelfExtent);
  }
}

// The bottom loop is the top one turned half a turn about the state's centre; the turn is
// the same for every state, so it is made once.
const std::array<PathInstruction, kSelfLoop.size()>& bottom_loop() {
  static const std::array<PathInstruction, kSelfLoop.size()> loop = [] {
    std::array<PathInstruction, kSelfLoop.size()> turned;
    geometry::Point current{0, 0};
    for (std::size_t i = 0; i < kSelfLoop.size(); ++i) {
      turned[i] = geometry::rotated(kSelfLoop[i], std::numbers::pi, 0, 0, current);
    }
    return turned;
  }();
  return loop;
}

struct Endpoints {
  Point from;
  Point to;
};

std::string connect_message(std::string_view lead, std::string_view name, std::string_view from,
                            std::string_view to) {
  std::string message;
  message.reserve(64 + 2 * name.size() + from.size() + to.size());
  message += lead;
  text::append_escaping_controls(message, name);
  message += "' (attempting to connect '";
  text::append_escaping_controls(message, from);
  message += "' to '";
  text::append_escaping_controls(message, to);
  message += "')";
  return message;
}

struct Drawing {
  const PositionTable& positions;
  Svg& canvas;
  // Where the entries of the ends' names go, when they are recorded.
  std::array<std::size_t, 2>* entries = nullptr;
  PositionTable::RecentEntries recent;

  PositionTable::const_iterator find(std::string_view name) {
    return positions.find_near(name, recent);
  }

  // `from` is looked up first, so when both are missing the start state is the one reported.
  std::optional<std::string> endpoint_positions(std::string_view from, std::string_view to,
                                                Endpoints& found) {
    const auto start = find(from);
    if (start == positions.end()) {
      return connect_message("Unknown start state '", from, from, to);
    }
    const auto end = find(to);
    if (end == positions.end()) {
      return connect_message("Unknown end state '", to, from, to);
    }
    found = Endpoints{start->position, end->position};
    if (entries != nullptr) *entries = {positions.index_of(start), positions.index_of(end)};
    return std::nullopt;
  }

  std::optional<std::string> operator()(const format::Straight& t) {
    Endpoints e{};
    if (auto failure = endpoint_positions(t.from, t.to, e)) return failure;
    arrow(canvas, e.from.x, e.from.y, e.to.x, e.to.y, t.label);
    return std::nullopt;
  }

  // The arc leaves the first state at an angle alpha to the line joining the two and arrives at
  // the second at -alpha, so it is symmetric about the perpendicular through the middle.
  std::optional<std::string> operator()(const format::Arc& t) {
    Endpoints e{};
    if (auto failure = endpoint_positions(t.from, t.to, e)) return failure;
    const bool clockwise = t.sweep == format::Sweep::Clockwise;
    const double x1 = e.from.x;
    const double y1 = e.from.y;
    const double x2 = e.to.x;
    const double y2 = e.to.y;

    const double theta = geometry::arc_tangent(y2 - y1, x2 - x1);
    const double alpha = clockwise ? -kEndAngle : kEndAngle;
    const double a = alpha + theta;
    const double b = -alpha + theta;
    const geometry::SineCosine leave = geometry::sine_cosine(a);
    const geometry::SineCosine arrive = geometry::sine_cosine(b);
    const double sx = x1 + kEndOffset * leave.cos;
    const double sy = y1 + kEndOffset * leave.sin;
    const double ex = x2 - kEndOffset * arrive.cos;
    const double ey = y2 - kEndOffset * arrive.sin;
    const double dx = ex - sx;
    const double dy = ey - sy;
    const double length = std::sqrt(dy * dy + dx * dx);

    canvas.paths.push_back(geometry::MoveTo{sx, sy});
    const double handle = length / 3;
    canvas.paths.push_back(geometry::CubicBy{leave.cos * handle, leave.sin * handle,
                                             dx - arrive.cos * handle, dy - arrive.sin * handle, dx,
                                             dy});
    arrow_head(canvas, b);

    const double k = length / 6 + (-2);
    const geometry::SineCosine across = left_of(theta);
    const double nx = across.cos;
    const double ny = across.sin;
    const double side = clockwise ? 1.0 : -1.0;
    const double tx = sx + dx * 0.5 + side * (k * nx);
    const double ty = sy + dy * 0.5 + side * (k * ny);
    canvas.texts.push_back(
        TextItem{t.label, tx, ty, Rotate{theta * 180 / std::numbers::pi, tx, ty}});
    return std::nullopt;
  }

  std::optional<std::string> operator()(const format::SelfArc& t) {
    const auto found = find(t.state);
    if (found == positions.end()) {
      std::string message = "Unknown state '";
      text::append_escaping_controls(message, t.state);
      message += "' (attempting to connect to itself)";
      return message;
    }
    if (entries != nullptr) *entries = {positions.index_of(found), positions.index_of(found)};
    const double x = found->position.x;
    const double y = found->position.y;
    const bool top = t.position == format::Position::Top;

    // Only the first move depends on where the state is.
    const auto& loop = top ? kSelfLoop : bottom_loop();
    canvas.paths.push_back(geometry::translated(loop[0], x, y));
    if (!canvas.paths.start_run(RunKind::SelfLoop, top ? 0 : 1)) {
      for (std::size_t i = 1; i < loop.size(); ++i) {
        canvas.paths.push_back(geometry::translated(loop[i], x, y));
      }
      canvas.paths.end_run();
    }
    if (top) {
      canvas.texts.push_back(TextItem{t.label, x, y - kSelfLabelOffset, SelfArrow{}});
    } else {
      canvas.texts.push_back(TextItem{t.label, x, y + kSelfLabelOffset, SelfArrow{}});
    }
    take_in_self_loop(y, top, canvas);
    return std::nullopt;
  }
};

}  // namespace

TransitionSurvey survey_transitions(const std::vector<format::Transition>& transitions,
                                    const PositionTable& positions, Svg& canvas) {
  TransitionSurvey survey;
  PositionTable::RecentEntries recent;
  for (const format::Transition& transition : transitions) {
    const auto* loop = std::get_if<format::SelfArc>(&transition);
    if (loop == nullptr) {
      // A straight arrow and an arc each take a move, a stroke and a head of three.
      survey.instructions += 5;
      std::visit([&](const auto& t) { survey.label_bytes += t.label.size(); }, transition);
      continue;
    }
    survey.instructions += kSelfLoop.size();
    survey.label_bytes += loop->label.size();
    const auto found = positions.find_near(loop->state, recent);
    if (found == positions.end()) continue;
    take_in_self_loop(found->position.y, loop->position == format::Position::Top, canvas);
  }
  return survey;
}

std::optional<std::string> draw_transitions(const std::vector<format::Transition>& transitions,
                                            const PositionTable& positions, Svg& canvas,
                                            DrawingRanges* ranges) {
  Drawing drawing{positions, canvas, nullptr, {}};
  if (ranges == nullptr) {
    for (const format::Transition& transition : transitions) {
      if (auto failure = std::visit(drawing, transition)) return failure;
    }
    return std::nullopt;
  }
  ranges->transitions.reserve(ranges->transitions.size() + transitions.size());
  ranges->transition_entries.reserve(ranges->transition_entries.size() + transitions.size());
  for (const format::Transition& transition : transitions) {
    const CanvasRange range = range_from(canvas);
    drawing.entries = &ranges->transition_entries.emplace_back();
    if (auto failure = std::visit(drawing, transition)) {
      ranges->transition_entries.pop_back();
      return failure;
    }
    ranges->transitions.push_back(range_to(range, canvas));
  }
  return std::nullopt;
}

}  // namespace quillmap::diagram

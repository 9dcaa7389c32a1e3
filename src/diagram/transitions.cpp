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
  const format::StateMachine& machine;
  Svg& canvas;
  // Where the names of the ends go, when they are recorded.
  std::array<std::size_t, 2>* entries = nullptr;

  // `from` is tested first, so when both are missing the start state is the one reported.
  std::optional<std::string> endpoint_positions(const format::Transition& t, Endpoints& found) {
    if (!machine.is_state(t.from)) {
      return connect_message("Unknown start state '", machine.name(t.from), machine.name(t.from),
                             machine.name(t.to));
    }
    if (!machine.is_state(t.to)) {
      return connect_message("Unknown end state '", machine.name(t.to), machine.name(t.from),
                             machine.name(t.to));
    }
    found = Endpoints{position_of(machine, t.from), position_of(machine, t.to)};
    if (entries != nullptr) *entries = {t.from, t.to};
    return std::nullopt;
  }

  std::optional<std::string> operator()(const format::Transition& t) {
    switch (t.variant) {
      case format::Variant::Straight:
        return straight(t);
      case format::Variant::Arc:
        return arc(t);
      case format::Variant::SelfArc:
        break;
    }
    return self_arc(t);
  }

  std::optional<std::string> straight(const format::Transition& t) {
    Endpoints e{};
    if (auto failure = endpoint_positions(t, e)) return failure;
    arrow(canvas, e.from.x, e.from.y, e.to.x, e.to.y, t.label);
    return std::nullopt;
  }

  // The arc leaves the first state at an angle alpha to the line joining the two and arrives at
  // the second at -alpha, so it is symmetric about the perpendicular through the middle.
  std::optional<std::string> arc(const format::Transition& t) {
    Endpoints e{};
    if (auto failure = endpoint_positions(t, e)) return failure;
    const bool clockwise = t.sweep() == format::Sweep::Clockwise;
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

  std::optional<std::string> self_arc(const format::Transition& t) {
    if (!machine.is_state(t.from)) {
      std::string message = "Unknown state '";
      text::append_escaping_controls(message, machine.name(t.from));
      message += "' (attempting to connect to itself)";
      return message;
    }
    if (entries != nullptr) *entries = {t.from, t.from};
    const Point at = position_of(machine, t.from);
    const double x = at.x;
    const double y = at.y;
    const bool top = t.position() == format::Position::Top;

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

TransitionSurvey survey_transitions(const format::StateMachine& machine, Svg& canvas) {
  TransitionSurvey survey;
  for (const format::Transition& transition : machine.transitions) {
    survey.label_bytes += transition.label.size();
    if (transition.variant != format::Variant::SelfArc) {
      // A straight arrow and an arc each take a move, a stroke and a head of three.
      survey.instructions += 5;
      continue;
    }
    survey.instructions += kSelfLoop.size();
    if (!machine.is_state(transition.from)) continue;
    take_in_self_loop(position_of(machine, transition.from).y,
                      transition.position() == format::Position::Top, canvas);
  }
  return survey;
}

std::optional<std::string> draw_transitions(const format::StateMachine& machine, Svg& canvas,
                                            DrawingRanges* ranges) {
  Drawing drawing{machine, canvas, nullptr};
  if (ranges == nullptr) {
    for (const format::Transition& transition : machine.transitions) {
      if (auto failure = drawing(transition)) return failure;
    }
    return std::nullopt;
  }
  const std::size_t count = machine.transitions.size();
  ranges->transitions.reserve(ranges->transitions.size() + count);
  ranges->transition_entries.reserve(ranges->transition_entries.size() + count);
  for (const format::Transition& transition : machine.transitions) {
    const CanvasRange range = range_from(canvas);
    drawing.entries = &ranges->transition_entries.emplace_back();
    if (auto failure = drawing(transition)) {
      ranges->transition_entries.pop_back();
      return failure;
    }
    ranges->transitions.push_back(range_to(range, canvas));
  }
  return std::nullopt;
}

}  // namespace quillmap::diagram

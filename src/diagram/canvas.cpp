/*
 * Puts a labelled arrow on an Svg as path steps and one text item, and compares values with bounds
 * that may be NaN. The arrow's angle drives everything: the shaft is laid first, the head is drawn
 * from where the shaft leaves the pen, and the label is offset to the side left_of gives. Nothing
 * here updates the bounds.
 */
#include "diagram/canvas.hpp"

#include <array>
#include <cmath>
#include <numbers>

#include "geometry/point.hpp"
#include "geometry/transforms.hpp"
#include "geometry/trigonometry.hpp"

namespace quillmap::diagram {

namespace {

using geometry::PathInstruction;

constexpr double kQuarterTurn = std::numbers::pi / 2;

// Points along +x from wherever the pen is; turned into the arrow's direction before use.
constexpr std::array<PathInstruction, 3> kArrowHead{
    geometry::LineBy{-2, 2},
    geometry::MoveBy{0, -4},
    geometry::LineBy{2, 2},
};

}  // namespace

double smaller(double bound, double value) {
  // Comparisons with NaN are false, so without this test a NaN bound would survive every later
  // value.
  if (std::isnan(bound)) return value;
  if (std::isnan(value)) return bound;
  return value < bound ? value : bound;
}

double larger(double bound, double value) {
  if (std::isnan(bound)) return value;
  if (std::isnan(value)) return bound;
  return value > bound ? value : bound;
}

void arrow(Svg& svg, double x1, double y1, double x2, double y2, std::string_view label) {
  const double dx = x2 - x1;
  const double dy = y2 - y1;
  const double theta = geometry::arc_tangent(dy, dx);
  const geometry::SineCosine along = geometry::sine_cosine(theta);
  const double ux = along.cos;
  const double uy = along.sin;

  // From (0, 0) to (100, 0) the shaft starts at (9, 0) and runs 82 units to (91, 0).
  svg.paths.push_back(geometry::MoveTo{x1 + 9 * ux, y1 + 9 * uy});
  svg.paths.push_back(geometry::LineBy{dx - 18 * ux, dy - 18 * uy});
  arrow_head(svg, theta);

  const geometry::SineCosine left = left_of(theta);
  const double x = x1 + dx / 2 + 2 * left.cos;
  const double y = y1 + dy / 2 + 2 * left.sin;
  svg.texts.push_back(TextItem{label, x, y, Rotate{theta * 180 / std::numbers::pi, x, y}});
}

void arrow_head(Svg& svg, double angle) {
  // On true the sink already holds these steps, so end_run() must not be called.
  if (svg.paths.start_run(RunKind::ArrowHead, angle)) return;
  const geometry::Turn turn(angle, 0, 0);
  geometry::Point current{0, 0};
  for (const PathInstruction& step : kArrowHead) svg.paths.push_back(turn(step, current));
  svg.paths.end_run();
}

geometry::SineCosine left_of(double angle) {
  return geometry::sine_cosine(angle - kQuarterTurn);
}

}  // namespace quillmap::diagram

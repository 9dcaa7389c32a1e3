#include "geometry/path_extent.hpp"

#include <cmath>
#include <numbers>

namespace quillmap::geometry {

namespace {

double cross(Point a, Point b) { return a.x * b.y - a.y * b.x; }

// The value at t of the one-dimensional Bézier polynomial with these control values.
double cubic_at(double p0, double p1, double p2, double p3, double t) {
  const double s = 1 - t;
  return s * s * s * p0 + 3 * s * s * t * p1 + 3 * s * t * t * p2 + t * t * t * p3;
}

// Calls `at(t)` for each t in (0, 1) where a t^2 + b t + c is zero.
template <class At>
void roots_in_unit(double a, double b, double c, At&& at) {
  const auto inside = [&](double t) {
    if (t > 0 && t < 1) at(t);
  };
  if (std::abs(a) < 1e-12) {
    if (std::abs(b) > 1e-12) inside(-c / b);
    return;
  }
  const double discriminant = b * b - 4 * a * c;
  if (discriminant < 0) return;
  const double root = std::sqrt(discriminant);
  inside((-b + root) / (2 * a));
  inside((-b - root) / (2 * a));
}

// The cosine and sine of an angle in degrees, exact for the whole and half turns the drawing
// gives its arcs (0, and 180 for a loop turned under its state).
Point unit_of_degrees(double degrees) {
  if (degrees == 0) return {1, 0};
  const double a = std::fmod(degrees, 360.0);
  if (a == 0) return {1, 0};
  if (a == 180 || a == -180) return {-1, 0};
  const double radians = a * std::numbers::pi / 180;
  return {std::cos(radians), std::sin(radians)};
}

}  // namespace

Box cubic_box(Point p0, Point p1, Point p2, Point p3) {
  Box box;
  box.add(p0);
  box.add(p3);
  // Where the derivative of each coordinate vanishes: 3 (a t^2 + b t + c) with these a, b, c.
  const auto axis = [&](double q0, double q1, double q2, double q3, bool is_x) {
    const double a = -q0 + 3 * q1 - 3 * q2 + q3;
    const double b = 2 * (q0 - 2 * q1 + q2);
    const double c = q1 - q0;
    roots_in_unit(a, b, c, [&](double t) {
      const double v = cubic_at(q0, q1, q2, q3, t);
      if (is_x) {
        box.min_x = v < box.min_x ? v : box.min_x;
        box.max_x = v > box.max_x ? v : box.max_x;
      } else {
        box.min_y = v < box.min_y ? v : box.min_y;
        box.max_y = v > box.max_y ? v : box.max_y;
      }
    });
  };
  axis(p0.x, p1.x, p2.x, p3.x, true);
  axis(p0.y, p1.y, p2.y, p3.y, false);
  return box;
}

Box quadratic_box(Point p0, Point p1, Point p2) {
  Box box;
  box.add(p0);
  box.add(p2);
  const auto extreme = [](double q0, double q1, double q2, double& low, double& high) {
    const double denominator = q0 - 2 * q1 + q2;
    if (denominator == 0) return;
    const double t = (q0 - q1) / denominator;
    if (!(t > 0 && t < 1)) return;
    const double s = 1 - t;
    const double v = s * s * q0 + 2 * s * t * q1 + t * t * q2;
    low = v < low ? v : low;
    high = v > high ? v : high;
  };
  extreme(p0.x, p1.x, p2.x, box.min_x, box.max_x);
  extreme(p0.y, p1.y, p2.y, box.min_y, box.max_y);
  return box;
}

// The arc's centre is found as a reader finds it from the end points. In the frame of the
// unturned ellipse scaled to a unit circle, the end points and the directions of the four
// axis extremes are vectors from the centre, and whether an extreme lies on the arc is a
// question of which side of the end points it lies on: no angles are needed.
Box arc_box(Point from, double rx, double ry, double x_axis_rotation, bool large_arc,
            bool sweep, Point to) {
  Box box;
  if (from.x == to.x && from.y == to.y) return box;
  box.add(from);
  box.add(to);
  rx = std::abs(rx);
  ry = std::abs(ry);
  if (rx == 0 || ry == 0) return box;

  const Point turn = unit_of_degrees(x_axis_rotation);
  const double hx = (from.x - to.x) / 2;
  const double hy = (from.y - to.y) / 2;
  // The start point relative to the middle of the chord, in the ellipse's own axes.
  const double x1 = turn.x * hx + turn.y * hy;
  const double y1 = -turn.y * hx + turn.x * hy;

  const double lambda = (x1 * x1) / (rx * rx) + (y1 * y1) / (ry * ry);
  bool half = false;
  double cx1 = 0;
  double cy1 = 0;
  if (lambda >= 1) {
    const double grow = std::sqrt(lambda);
    rx *= grow;
    ry *= grow;
    half = true;
  } else {
    const double numerator = rx * rx * ry * ry - rx * rx * y1 * y1 - ry * ry * x1 * x1;
    const double denominator = rx * rx * y1 * y1 + ry * ry * x1 * x1;
    double coefficient = std::sqrt(numerator > 0 ? numerator / denominator : 0);
    if (large_arc == sweep) coefficient = -coefficient;
    cx1 = coefficient * rx * y1 / ry;
    cy1 = -coefficient * ry * x1 / rx;
  }
  const Point centre{turn.x * cx1 - turn.y * cy1 + (from.x + to.x) / 2,
                     turn.y * cx1 + turn.x * cy1 + (from.y + to.y) / 2};

  // The end points on the unit circle; the arc runs from u to v towards growing angles (the
  // sweep flag's direction), so a sweep of 0 is the same points from v to u.
  Point u{(x1 - cx1) / rx, (y1 - cy1) / ry};
  Point v{(-x1 - cx1) / rx, (-y1 - cy1) / ry};
  if (!sweep) std::swap(u, v);
  const bool more_than_half = !half && large_arc;
  const auto on_arc = [&](Point w) {
    if (more_than_half) return !(cross(v, w) > 0 && cross(w, u) > 0);
    return cross(u, w) >= 0 && cross(w, v) >= 0;
  };

  // The extremes in x lie where the unit-circle direction is ±(rx cos φ, -ry sin φ), those in
  // y where it is ±(rx sin φ, ry cos φ).
  const Point x_direction{rx * turn.x, -ry * turn.y};
  const Point y_direction{rx * turn.y, ry * turn.x};
  const double x_reach = std::sqrt(x_direction.x * x_direction.x + x_direction.y * x_direction.y);
  const double y_reach = std::sqrt(y_direction.x * y_direction.x + y_direction.y * y_direction.y);
  if (on_arc(x_direction)) box.max_x = std::fmax(box.max_x, centre.x + x_reach);
  if (on_arc({-x_direction.x, -x_direction.y})) box.min_x = std::fmin(box.min_x, centre.x - x_reach);
  if (on_arc(y_direction)) box.max_y = std::fmax(box.max_y, centre.y + y_reach);
  if (on_arc({-y_direction.x, -y_direction.y})) box.min_y = std::fmin(box.min_y, centre.y - y_reach);
  return box;
}

}  // namespace quillmap::geometry

// The box a path covers: the true extremes of its curves and arcs, not their control points.
#pragma once

#include <cmath>
#include <limits>

#include "geometry/path_instruction.hpp"
#include "geometry/point.hpp"

namespace quillmap::geometry {

// An axis-aligned box; the empty box has min > max on both axes.
struct Box {
  double min_x = std::numeric_limits<double>::infinity();
  double min_y = std::numeric_limits<double>::infinity();
  double max_x = -std::numeric_limits<double>::infinity();
  double max_y = -std::numeric_limits<double>::infinity();

  bool empty() const { return min_x > max_x || min_y > max_y; }
  void add(Point p) {
    min_x = p.x < min_x ? p.x : min_x;
    min_y = p.y < min_y ? p.y : min_y;
    max_x = p.x > max_x ? p.x : max_x;
    max_y = p.y > max_y ? p.y : max_y;
  }
  void add(const Box& other) {
    if (other.empty()) return;
    add(Point{other.min_x, other.min_y});
    add(Point{other.max_x, other.max_y});
  }
};

// The box of the segment from `from` along the instruction, as a reader draws it: arcs with
// radii too small for their end points enlarged, zero radii as straight lines, an arc to its own
// start point left out.
Box arc_box(Point from, double rx, double ry, double x_axis_rotation, bool large_arc,
            bool sweep, Point to);
Box cubic_box(Point p0, Point p1, Point p2, Point p3);
Box quadratic_box(Point p0, Point p1, Point p2);

// Follows a path instruction by instruction, widening one box with what each draws. The box
// can be taken and restarted between instructions while the pen keeps its place, so that one
// pass over a long path gives the box of each of its runs.
class PathExtent {
 public:
  const Box& box() const { return box_; }
  void restart() { box_ = Box{}; }

  void operator()(const MoveTo& i) { move({i.x, i.y}); }
  void operator()(const MoveBy& i) { move({pen_.x + i.x, pen_.y + i.y}); }
  void operator()(const LineTo& i) { line({i.x, i.y}); }
  void operator()(const LineBy& i) { line({pen_.x + i.x, pen_.y + i.y}); }
  void operator()(const VerticalTo& i) { line({pen_.x, i.y}); }
  void operator()(const VerticalBy& i) { line({pen_.x, pen_.y + i.y}); }
  void operator()(const HorizontalTo& i) { line({i.x, pen_.y}); }
  void operator()(const HorizontalBy& i) { line({pen_.x + i.x, pen_.y}); }
  void operator()(const CubicTo& i) { cubic({i.x1, i.y1}, {i.x2, i.y2}, {i.x, i.y}); }
  void operator()(const CubicBy& i) {
    cubic(offset(i.x1, i.y1), offset(i.x2, i.y2), offset(i.x, i.y));
  }
  void operator()(const SmoothCubicTo& i) {
    cubic(reflected(Smooth::Cubic), {i.x2, i.y2}, {i.x, i.y});
  }
  void operator()(const SmoothCubicBy& i) {
    cubic(reflected(Smooth::Cubic), offset(i.x2, i.y2), offset(i.x, i.y));
  }
  void operator()(const QuadraticTo& i) { quadratic({i.x1, i.y1}, {i.x, i.y}); }
  void operator()(const QuadraticBy& i) { quadratic(offset(i.x1, i.y1), offset(i.x, i.y)); }
  void operator()(const SmoothQuadraticTo& i) {
    quadratic(reflected(Smooth::Quadratic), {i.x, i.y});
  }
  void operator()(const SmoothQuadraticBy& i) {
    quadratic(reflected(Smooth::Quadratic), offset(i.x, i.y));
  }
  void operator()(const ArcTo& i) {
    arc(i.rx, i.ry, i.x_axis_rotation, i.large_arc_flag, i.sweep_flag, {i.x, i.y});
  }
  void operator()(const ArcBy& i) {
    arc(i.rx, i.ry, i.x_axis_rotation, i.large_arc_flag, i.sweep_flag, offset(i.x, i.y));
  }
  void operator()(const ClosePath&) {
    line(subpath_start_);
  }
  void operator()(const PathInstruction& instruction) {
    std::visit([this](const auto& i) { (*this)(i); }, instruction);
  }

 private:
  // Which kind of curve ended last, for the smooth curves that reflect its last control point.
  enum class Smooth { None, Cubic, Quadratic };

  Point offset(double x, double y) const { return {pen_.x + x, pen_.y + y}; }
  Point reflected(Smooth kind) const {
    if (last_ != kind) return pen_;
    return {2 * pen_.x - control_.x, 2 * pen_.y - control_.y};
  }
  void move(Point to) {
    pen_ = to;
    subpath_start_ = to;
    last_ = Smooth::None;
  }
  void line(Point to) {
    box_.add(pen_);
    box_.add(to);
    pen_ = to;
    last_ = Smooth::None;
  }
  void cubic(Point c1, Point c2, Point to) {
    box_.add(cubic_box(pen_, c1, c2, to));
    pen_ = to;
    control_ = c2;
    last_ = Smooth::Cubic;
  }
  void quadratic(Point c, Point to) {
    box_.add(quadratic_box(pen_, c, to));
    pen_ = to;
    control_ = c;
    last_ = Smooth::Quadratic;
  }
  void arc(double rx, double ry, double rotation, bool large, bool sweep, Point to) {
    box_.add(arc_box(pen_, rx, ry, rotation, large, sweep, to));
    pen_ = to;
    last_ = Smooth::None;
  }

  Box box_;
  Point pen_{0, 0};
  Point subpath_start_{0, 0};
  Point control_{0, 0};
  Smooth last_ = Smooth::None;
};

}  // namespace quillmap::geometry

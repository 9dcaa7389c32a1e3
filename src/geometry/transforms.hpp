// Moving, scaling and turning path instructions; every transform returns a new value.
//
// The "transformable" interface of the drawing is this overload set of free functions:
// `translated`, `scaled_independent`, `scaled` and `rotated` for one instruction, the two scaling
// operations for a run of instructions, and (in diagram/document.hpp) the two scaling operations
// for the canvas and for a text item's extra data. `scaled(f, cx, cy)` is always
// `scaled_independent(f, f, cx, cy)`.
#pragma once

#include <span>
#include <vector>

#include "geometry/path_instruction.hpp"
#include "geometry/point.hpp"

namespace quillmap::geometry {

// Absolute points move; relative instructions and ClosePath come back unchanged.
PathInstruction translated(const PathInstruction& instruction, double dx, double dy);

// Absolute points are scaled about (cx, cy), offsets and arc radii about nothing. When exactly one
// factor is negative the picture is mirrored, which reverses the direction in which an arc turns,
// so the sweep flag is turned over; the radii keep the sign the factors give them (a reader uses
// their absolute values).
PathInstruction scaled_independent(const PathInstruction& instruction, double sx, double sy,
                                   double cx, double cy);
PathInstruction scaled(const PathInstruction& instruction, double factor, double cx, double cy);

// The mapping of scaled_independent for one kind of instruction at a time, each call giving
// back the kind it was given, for callers that know the kind and need no variant.
struct Scaling {
  double sx, sy, cx, cy;
  bool mirrors;  // exactly one factor is negative

  double px(double x) const { return sx * (x - cx) + cx; }
  double py(double y) const { return sy * (y - cy) + cy; }
  double ox(double x) const { return sx * x; }
  double oy(double y) const { return sy * y; }
  bool sweep(bool flag) const { return mirrors ? !flag : flag; }

  MoveTo operator()(const MoveTo& i) const { return {px(i.x), py(i.y)}; }
  MoveBy operator()(const MoveBy& i) const { return {ox(i.x), oy(i.y)}; }
  LineTo operator()(const LineTo& i) const { return {px(i.x), py(i.y)}; }
  LineBy operator()(const LineBy& i) const { return {ox(i.x), oy(i.y)}; }
  VerticalTo operator()(const VerticalTo& i) const { return {py(i.y)}; }
  VerticalBy operator()(const VerticalBy& i) const { return {oy(i.y)}; }
  HorizontalTo operator()(const HorizontalTo& i) const { return {px(i.x)}; }
  HorizontalBy operator()(const HorizontalBy& i) const { return {ox(i.x)}; }
  CubicTo operator()(const CubicTo& i) const {
    return {px(i.x1), py(i.y1), px(i.x2), py(i.y2), px(i.x), py(i.y)};
  }
  CubicBy operator()(const CubicBy& i) const {
    return {ox(i.x1), oy(i.y1), ox(i.x2), oy(i.y2), ox(i.x), oy(i.y)};
  }
  SmoothCubicTo operator()(const SmoothCubicTo& i) const {
    return {px(i.x2), py(i.y2), px(i.x), py(i.y)};
  }
  SmoothCubicBy operator()(const SmoothCubicBy& i) const {
    return {ox(i.x2), oy(i.y2), ox(i.x), oy(i.y)};
  }
  QuadraticTo operator()(const QuadraticTo& i) const {
    return {px(i.x1), py(i.y1), px(i.x), py(i.y)};
  }
  QuadraticBy operator()(const QuadraticBy& i) const {
    return {ox(i.x1), oy(i.y1), ox(i.x), oy(i.y)};
  }
  SmoothQuadraticTo operator()(const SmoothQuadraticTo& i) const { return {px(i.x), py(i.y)}; }
  SmoothQuadraticBy operator()(const SmoothQuadraticBy& i) const { return {ox(i.x), oy(i.y)}; }
  ArcTo operator()(const ArcTo& i) const {
    return {sx * i.rx, sy * i.ry, i.x_axis_rotation, i.large_arc_flag, sweep(i.sweep_flag),
            px(i.x),   py(i.y)};
  }
  ArcBy operator()(const ArcBy& i) const {
    return {sx * i.rx, sy * i.ry, i.x_axis_rotation, i.large_arc_flag, sweep(i.sweep_flag),
            ox(i.x),   oy(i.y)};
  }
  ClosePath operator()(const ClosePath& i) const { return i; }
};

inline Scaling make_scaling(double sx, double sy, double cx, double cy) {
  return Scaling{sx, sy, cx, cy, (sx < 0) != (sy < 0)};
}

std::vector<PathInstruction> scaled_independent(std::span<const PathInstruction> instructions,
                                                double sx, double sy, double cx, double cy);
std::vector<PathInstruction> scaled(std::span<const PathInstruction> instructions, double factor,
                                    double cx, double cy);
inline std::vector<PathInstruction> scaled_independent(
    const std::vector<PathInstruction>& instructions, double sx, double sy, double cx, double cy) {
  return scaled_independent(std::span<const PathInstruction>(instructions), sx, sy, cx, cy);
}
inline std::vector<PathInstruction> scaled(const std::vector<PathInstruction>& instructions,
                                           double factor, double cx, double cy) {
  return scaled(std::span<const PathInstruction>(instructions), factor, cx, cy);
}

// Turns by `angle` radians (positive from +x towards +y) about (cx, cy). Absolute points turn
// about the centre, offsets about the origin. `current_point` is shared by all the instructions
// of one run, starts at the turned start of the run, and is kept as the turned current point:
// absolute instructions set it, relative ones add their turned end offset, ClosePath leaves it.
// VerticalBy and HorizontalBy become LineBy, VerticalTo and HorizontalTo become LineTo, since a
// turned vertical or horizontal step is in general neither.
PathInstruction rotated(const PathInstruction& instruction, double angle, double cx, double cy,
                        Point& current_point);

// rotated() through one angle about one centre, for turning many instructions alike: the
// angle's sine and cosine are worked out once. turn(i, current) is rotated(i, angle, cx, cy,
// current), bit for bit.
class Turn {
 public:
  Turn(double angle, double cx, double cy);
  PathInstruction operator()(const PathInstruction& instruction, Point& current_point) const;

 private:
  double sine_, cosine_, cx_, cy_, degrees_;
};

}  // namespace quillmap::geometry

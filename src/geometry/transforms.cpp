#include "geometry/transforms.hpp"

#include <cmath>
#include <numbers>

#include "geometry/trigonometry.hpp"

namespace quillmap::geometry {

namespace {

// ---- translated ----

struct Translation {
  double dx, dy;

  PathInstruction operator()(const MoveTo& i) const { return MoveTo{i.x + dx, i.y + dy}; }
  PathInstruction operator()(const LineTo& i) const { return LineTo{i.x + dx, i.y + dy}; }
  PathInstruction operator()(const VerticalTo& i) const { return VerticalTo{i.y + dy}; }
  PathInstruction operator()(const HorizontalTo& i) const { return HorizontalTo{i.x + dx}; }
  PathInstruction operator()(const CubicTo& i) const {
    return CubicTo{i.x1 + dx, i.y1 + dy, i.x2 + dx, i.y2 + dy, i.x + dx, i.y + dy};
  }
  PathInstruction operator()(const SmoothCubicTo& i) const {
    return SmoothCubicTo{i.x2 + dx, i.y2 + dy, i.x + dx, i.y + dy};
  }
  PathInstruction operator()(const QuadraticTo& i) const {
    return QuadraticTo{i.x1 + dx, i.y1 + dy, i.x + dx, i.y + dy};
  }
  PathInstruction operator()(const SmoothQuadraticTo& i) const {
    return SmoothQuadraticTo{i.x + dx, i.y + dy};
  }
  PathInstruction operator()(const ArcTo& i) const {
    return ArcTo{i.rx, i.ry, i.x_axis_rotation, i.large_arc_flag, i.sweep_flag, i.x + dx, i.y + dy};
  }
  // Offsets do not depend on where the pen is.
  template <typename Relative>
  PathInstruction operator()(const Relative& i) const {
    return i;
  }
};

// ---- rotated ----

struct Rotation {
  double sine, cosine;  // of the angle turned through
  double cx, cy;        // the centre it turns about
  double degrees;       // the angle, for the arcs' x-axis rotation
  Point& current;

  // The subtraction and the addition of the centre stay even for the origin: adding +0 is what
  // turns a negative-zero component into positive zero.
  Point turn(double qx, double qy, double ax, double ay) const {
    return Point{(cosine * (qx - ax) - sine * (qy - ay)) + ax,
                 (sine * (qx - ax) + cosine * (qy - ay)) + ay};
  }
  Point point(double x, double y) const { return turn(x, y, cx, cy); }
  Point offset(double x, double y) const { return turn(x, y, 0.0, 0.0); }

  Point set(Point end) const {
    current = end;
    return end;
  }
  Point add(Point end) const {
    current = Point{current.x + end.x, current.y + end.y};
    return end;
  }

  // The current point before the turn, got by turning the accumulator back about the centre.
  Point unturned_current() const {
    const double qx = current.x - cx;
    const double qy = current.y - cy;
    return Point{(cosine * qx + sine * qy) + cx, (cosine * qy - sine * qx) + cy};
  }

  PathInstruction operator()(const MoveTo& i) const {
    const Point p = set(point(i.x, i.y));
    return MoveTo{p.x, p.y};
  }
  PathInstruction operator()(const LineTo& i) const {
    const Point p = set(point(i.x, i.y));
    return LineTo{p.x, p.y};
  }
  PathInstruction operator()(const SmoothQuadraticTo& i) const {
    const Point p = set(point(i.x, i.y));
    return SmoothQuadraticTo{p.x, p.y};
  }
  PathInstruction operator()(const CubicTo& i) const {
    const Point c1 = point(i.x1, i.y1);
    const Point c2 = point(i.x2, i.y2);
    const Point p = set(point(i.x, i.y));
    return CubicTo{c1.x, c1.y, c2.x, c2.y, p.x, p.y};
  }
  PathInstruction operator()(const SmoothCubicTo& i) const {
    const Point c2 = point(i.x2, i.y2);
    const Point p = set(point(i.x, i.y));
    return SmoothCubicTo{c2.x, c2.y, p.x, p.y};
  }
  PathInstruction operator()(const QuadraticTo& i) const {
    const Point c1 = point(i.x1, i.y1);
    const Point p = set(point(i.x, i.y));
    return QuadraticTo{c1.x, c1.y, p.x, p.y};
  }

  PathInstruction operator()(const MoveBy& i) const {
    const Point p = add(offset(i.x, i.y));
    return MoveBy{p.x, p.y};
  }
  PathInstruction operator()(const LineBy& i) const {
    const Point p = add(offset(i.x, i.y));
    return LineBy{p.x, p.y};
  }
  PathInstruction operator()(const SmoothQuadraticBy& i) const {
    const Point p = add(offset(i.x, i.y));
    return SmoothQuadraticBy{p.x, p.y};
  }
  PathInstruction operator()(const CubicBy& i) const {
    const Point c1 = offset(i.x1, i.y1);
    const Point c2 = offset(i.x2, i.y2);
    const Point p = add(offset(i.x, i.y));
    return CubicBy{c1.x, c1.y, c2.x, c2.y, p.x, p.y};
  }
  PathInstruction operator()(const SmoothCubicBy& i) const {
    const Point c2 = offset(i.x2, i.y2);
    const Point p = add(offset(i.x, i.y));
    return SmoothCubicBy{c2.x, c2.y, p.x, p.y};
  }
  PathInstruction operator()(const QuadraticBy& i) const {
    const Point c1 = offset(i.x1, i.y1);
    const Point p = add(offset(i.x, i.y));
    return QuadraticBy{c1.x, c1.y, p.x, p.y};
  }

  PathInstruction operator()(const VerticalBy& i) const {
    const Point p = add(offset(0.0, i.y));
    return LineBy{p.x, p.y};
  }
  PathInstruction operator()(const HorizontalBy& i) const {
    const Point p = add(offset(i.x, 0.0));
    return LineBy{p.x, p.y};
  }

  // These two carry only one coordinate of their end point; the other is that of the current
  // point before the turn. The accumulator holds the current point after the turn, so filling
  // the gap from it directly would be right only for a turn by zero. Turning the accumulator back
  // recovers the untouched current point (up to rounding) for every angle.
  PathInstruction operator()(const VerticalTo& i) const {
    const Point p = set(point(unturned_current().x, i.y));
    return LineTo{p.x, p.y};
  }
  PathInstruction operator()(const HorizontalTo& i) const {
    const Point p = set(point(i.x, unturned_current().y));
    return LineTo{p.x, p.y};
  }

  PathInstruction operator()(const ArcTo& i) const {
    const Point p = set(point(i.x, i.y));
    return ArcTo{i.rx, i.ry, i.x_axis_rotation + degrees, i.large_arc_flag, i.sweep_flag, p.x, p.y};
  }
  PathInstruction operator()(const ArcBy& i) const {
    const Point p = add(offset(i.x, i.y));
    return ArcBy{i.rx, i.ry, i.x_axis_rotation + degrees, i.large_arc_flag, i.sweep_flag, p.x, p.y};
  }

  PathInstruction operator()(const ClosePath& i) const { return i; }
};

}  // namespace

PathInstruction translated(const PathInstruction& instruction, double dx, double dy) {
  return std::visit(Translation{dx, dy}, instruction);
}

PathInstruction scaled_independent(const PathInstruction& instruction, double sx, double sy,
                                   double cx, double cy) {
  const Scaling scaling = make_scaling(sx, sy, cx, cy);
  return std::visit([&](const auto& i) { return PathInstruction(scaling(i)); }, instruction);
}

PathInstruction scaled(const PathInstruction& instruction, double factor, double cx, double cy) {
  return scaled_independent(instruction, factor, factor, cx, cy);
}

std::vector<PathInstruction> scaled_independent(std::span<const PathInstruction> instructions,
                                                double sx, double sy, double cx, double cy) {
  const Scaling scaling = make_scaling(sx, sy, cx, cy);
  std::vector<PathInstruction> result;
  result.reserve(instructions.size());
  for (const PathInstruction& instruction : instructions) {
    result.push_back(
        std::visit([&](const auto& i) { return PathInstruction(scaling(i)); }, instruction));
  }
  return result;
}

std::vector<PathInstruction> scaled(std::span<const PathInstruction> instructions, double factor,
                                    double cx, double cy) {
  return scaled_independent(instructions, factor, factor, cx, cy);
}

PathInstruction rotated(const PathInstruction& instruction, double angle, double cx, double cy,
                        Point& current_point) {
  return Turn(angle, cx, cy)(instruction, current_point);
}

Turn::Turn(double angle, double cx, double cy) : cx_(cx), cy_(cy) {
  const SineCosine turn = sine_cosine(angle);
  sine_ = turn.sin;
  cosine_ = turn.cos;
  degrees_ = angle * 180.0 / std::numbers::pi;
}

PathInstruction Turn::operator()(const PathInstruction& instruction, Point& current_point) const {
  return std::visit(Rotation{sine_, cosine_, cx_, cy_, degrees_, current_point}, instruction);
}

}  // namespace quillmap::geometry

// Moving, scaling and turning path instructions; every transform returns a new value.
//
// The "transformable" interface of the drawing is this overload set of free functions:
// `translated`, `scaled_independent`, `scaled` and `rotated` for one instruction, the two scaling
// operations for a run of instructions, and (in diagram/svg.hpp) the two scaling operations for
// the canvas and for a text item's extra data. `scaled(f, cx, cy)` is always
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

}  // namespace quillmap::geometry

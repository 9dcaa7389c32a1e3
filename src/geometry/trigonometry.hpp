// Sine, cosine and arc tangent of the angles a drawing turns by. They are the correctly
// rounded functions of sine_cosine.hpp and arc_tangent.hpp, not the C runtime's, whose last
// bits differ between platforms and would show in the document's shortest-form numbers.
#pragma once

#include "geometry/arc_tangent.hpp"
#include "geometry/sine_cosine.hpp"

namespace quillmap::geometry {

// sin and cos of `angle`, in radians, correctly rounded. A drawing turns by the same few
// angles over and over (every arrow between neighbouring states runs along a grid line), so
// the results for recent angles are remembered by the angle's bits: a remembered result is
// the one computed for exactly that angle, and the digits cannot differ.
SineCosine sine_cosine(double angle);

// The angle of (x, y) from the positive x axis, atan2(y, x), correctly rounded.
inline double arc_tangent(double y, double x) {
  return correctly_rounded_arc_tangent(y, x);
}

}  // namespace quillmap::geometry

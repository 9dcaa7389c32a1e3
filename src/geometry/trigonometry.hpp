// Sine and cosine of the angles a drawing turns by.
#pragma once

namespace quillmap::geometry {

struct SineCosine {
  double sin;
  double cos;
};

// std::sin and std::cos of `angle`, in radians. A drawing turns by the same few angles
// over and over (every arrow between neighbouring states runs along a grid line), so the
// results for recent angles are remembered by the angle's bits: a remembered result is
// the one computed for exactly that angle, and the digits cannot differ.
SineCosine sine_cosine(double angle);

}  // namespace quillmap::geometry

// Sine and cosine correctly rounded: the exact value rounded once to the nearest double, so
// that every platform computes the same bits.
#pragma once

#include "geometry/double_double.hpp"

namespace quillmap::geometry {

struct SineCosine {
  double sin;
  double cos;
};

// sin and cos of `angle`, in radians, for every double: signs of zero kept (sin(-0) is -0),
// NaN for infinities and NaN. A quick evaluation answers when its error bound shows the
// rounding; otherwise a double-double one, and when that cannot tell either, the multi-word
// evaluation below.
SineCosine correctly_rounded_sine_cosine(double angle);

// The same results from the multi-word evaluation alone, with as many words as the rounding
// needs; slow, and callable on their own so that they can be checked on their own.
double sine_by_wide_evaluation(double angle);
double cosine_by_wide_evaluation(double angle);

// The value of sin (or, with `cosine`, cos) of `angle` that the quick step (step 0) or the
// double-double step (step 1) gives, with the bound on its error that the rounding test takes
// on trust; callable so that a test can hold the bounds to the exact values. For finite angles
// of at least 2^-27 in magnitude.
exact::Estimate sine_cosine_estimate(double angle, bool cosine, int step);

}  // namespace quillmap::geometry

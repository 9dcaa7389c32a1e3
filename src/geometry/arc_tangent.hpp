// The arc tangent of y / x in the plane (atan2) correctly rounded: the exact angle rounded
// once to the nearest double, so that every platform computes the same bits.
#pragma once

#include "geometry/double_double.hpp"

namespace quillmap::geometry {

// The angle of the point (x, y) from the positive x axis, in radians in [-pi, pi], for every
// pair of doubles, with the cases of zeros, infinities and NaN as C's atan2 defines them: the
// sign of y is the sign of the result (also of a zero), -0 and +0 for x choose pi or 0,
// infinities give the multiples of pi/4, and NaN gives NaN. A quick evaluation answers when
// its error bound shows the rounding; otherwise a double-double one, and when that cannot tell
// either, the multi-word evaluation.
double correctly_rounded_arc_tangent(double y, double x);

// The same result from the multi-word evaluation alone; slow, and callable on its own so that
// it can be checked on its own.
double arc_tangent_by_wide_evaluation(double y, double x);

// The magnitude of atan2(y, x) that the quick step (step 0) or the double-double step (step 1)
// gives, with the bound on its error that the rounding test takes on trust; callable so that
// a test can hold the bounds to the exact values. False, with nothing set, where neither step
// is used: NaN, zeros, infinities, and quotients below 2^-60 with x > 0.
bool arc_tangent_estimate(double y, double x, int step, exact::Estimate& estimate);

}  // namespace quillmap::geometry

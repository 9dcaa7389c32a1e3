#include "geometry/arc_tangent.hpp"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "geometry/double_double.hpp"
#include "geometry/trigonometry_tables.hpp"
#include "geometry/wide_fixed.hpp"

namespace quillmap::geometry {

namespace {

using exact::Pair;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

Pair to_pair(tables::Pair p) {
  return Pair{p.hi, p.lo};
}

// The angle's magnitude is one of these, with t = small / large of |x| and |y|.
enum class Placement {
  kDirect,        // atan(t): x > 0, |y| <= x
  kQuarterMinus,  // pi/2 - atan(t): x > 0, |y| > x
  kHalfMinus,     // pi - atan(t): x < 0, |y| <= |x|
  kQuarterPlus,   // pi/2 + atan(t): x < 0, |y| > |x|
};

// A positive finite double as mantissa * 2^exponent with the mantissa in [2^52, 2^53).
struct Parts {
  std::uint64_t mantissa;
  int exponent;
};

Parts parts_of(double v) {
  std::uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  const int biased = static_cast<int>((bits >> 52) & 0x7ff);
  std::uint64_t mantissa = bits & ((std::uint64_t{1} << 52) - 1);
  if (biased != 0) return Parts{mantissa | (std::uint64_t{1} << 52), biased - 1075};
  const int shift = std::countl_zero(mantissa) - 11;
  return Parts{mantissa << shift, -1074 - shift};
}

// Below 2^-60, atan(t) = t - t^3/3 + ... lies below t by less than t * 2^-121, while a
// quotient of two doubles that is not itself halfway between two doubles lies at least
// t * 2^-107 away from every such halfway point. So the nearest double to atan(t) is the
// nearest double to t, except that a t exactly halfway goes to the one nearer zero. That is
// the exact quotient rounded with ties toward zero, worked out in integers so that it holds
// among the subnormals too.
constexpr double kTinyQuotient = 0x1p-60;

double tiny_arc_tangent(double numerator, double denominator) {
  const Parts n = parts_of(numerator);
  const Parts d = parts_of(denominator);
  const int scale = n.exponent - d.exponent;  // t = n.mantissa / d.mantissa * 2^scale
  const int leading = scale - (n.mantissa >= d.mantissa ? 0 : 1);
  const int last = leading - 52 > -1074 ? leading - 52 : -1074;  // weight of the last bit kept
  const int shift = scale - last;  // t / 2^last = n.mantissa / d.mantissa * 2^shift
  // Below half the smallest subnormal (t / 2^last < 1/2): zero.
  if (shift < -1) return 0.0;
  // twice_kept = floor(2 t / 2^last), remainder the rest of the division.
  std::uint64_t remainder = n.mantissa;
  std::uint64_t twice_kept = 0;
  if (remainder >= d.mantissa) {
    twice_kept = 1;
    remainder -= d.mantissa;
  }
  for (int b = 0; b < shift + 1; ++b) {
    remainder <<= 1;
    twice_kept <<= 1;
    if (remainder >= d.mantissa) {
      twice_kept |= 1;
      remainder -= d.mantissa;
    }
  }
  std::uint64_t kept = twice_kept >> 1;
  if ((twice_kept & 1) != 0 && remainder != 0) ++kept;
  return std::ldexp(static_cast<double>(kept), last);
}

// ---- the quick evaluation ----

// The reduction of the double-double evaluation below, with u = q1 + q2 from one exact correction
// of the quotient (relative error below 2^-102), atan(u) - q1 below 2^-21 taken in doubles, and the
// table entry and the multiple of pi/2 added by exact sums. The rounding in the doubles (of q1^3
// and its sums, then of four additions of terms below 2^-22) stays under 2^-71 absolute; the bound
// used is 2^-69. For i = 0 and kDirect the angle is q1 + (atan(u) - q1), whose error shrinks with
// u: below 2^-51 |u|^3 + 2^-102 |u|, bounded as 2^-49 |u|^3 + 2^-100 |u|. The series stops after
// u^11 / 11, leaving out less than 2^-94.
exact::Estimate quick_arc_tangent(double numerator, double denominator, Placement placement) {
  const int scale = -(parts_of(denominator).exponent + 52);
  const double d = std::ldexp(denominator, scale);  // in [1, 2)
  const double n = std::ldexp(numerator, scale);
  const double q = n / d;
  const double i = std::nearbyint(q * 64);
  double q1;
  double q2;
  if (i == 0) {
    q1 = q;
    const Pair p = exact::two_product(q1, d);
    q2 = ((n - p.hi) - p.lo) / d;
  } else {
    const double c = i / 64;
    const Pair p = exact::two_product(c, d);
    const Pair top = exact::two_sum(n - p.hi, -p.lo);  // n - p.hi is exact: n is near c d
    const Pair m = exact::two_product(c, n);
    const Pair bottom = exact::two_sum(d, m.hi);
    const double bottom_lo = bottom.lo + m.lo;
    q1 = top.hi / bottom.hi;
    const Pair r = exact::two_product(q1, bottom.hi);
    q2 = ((((top.hi - r.hi) - r.lo) + top.lo) - q1 * bottom_lo) / bottom.hi;
  }
  const double z = q1 * q1;
  const double w = q1 * z;
  const double small =
      q2 - w / 3 - z * q2 + w * z * (1.0 / 5 + z * (-1.0 / 7 + z * (1.0 / 9 - z / 11)));
  Pair angle;
  double error;
  if (i == 0) {
    angle = Pair{q1, small};
    error = 0x1p-49 * std::fabs(w) + 0x1p-100 * std::fabs(q1);
  } else {
    const tables::Pair& entry = tables::kArcTangentOfSixtyFourths[static_cast<int>(i)];
    const Pair s = exact::two_sum(entry.hi, q1);
    angle = Pair{s.hi, (s.lo + entry.lo) + small};
    error = 0x1p-69;
  }
  if (placement != Placement::kDirect) {
    const tables::Pair& base = placement == Placement::kHalfMinus ? tables::kPi : tables::kHalfPi;
    const double sign = placement == Placement::kQuarterPlus ? 1.0 : -1.0;
    const Pair s = exact::two_sum(base.hi, sign * angle.hi);
    angle = Pair{s.hi, (s.lo + base.lo) + sign * angle.lo};
    error = 0x1p-69;
  }
  return exact::Estimate{angle, error};
}

// ---- the double-double evaluation ----

// atan(u) for |u| <= 1/128 (and a hair): u - u^3/3 + u^5/5 - ..., the terms from u^7 on in
// plain doubles (they are below u * 2^-44, so their rounding is below u * 2^-95), the next term
// left out below u * 2^-112.
Pair arc_tangent_small(Pair u) {
  const Pair u2 = exact::multiply(u, u);
  const double z = u2.hi;
  const double tail = z * (-1.0 / 7 + z * (1.0 / 9 + z * (-1.0 / 11 + z * (1.0 / 13 - z / 15))));
  Pair inner = exact::add(to_pair(tables::kOneOver5), tail);
  inner = exact::add(exact::negated(to_pair(tables::kOneOver3)), exact::multiply(u2, inner));
  return exact::add(u, exact::multiply(exact::multiply(u, u2), inner));
}

Pair placed(Pair arc_tangent, Placement placement) {
  switch (placement) {
    case Placement::kDirect:
      return arc_tangent;
    case Placement::kQuarterMinus:
      return exact::add(to_pair(tables::kHalfPi), exact::negated(arc_tangent));
    case Placement::kHalfMinus:
      return exact::add(to_pair(tables::kPi), exact::negated(arc_tangent));
    default:
      return exact::add(to_pair(tables::kHalfPi), arc_tangent);
  }
}

// The reduction: t = i/64 + something, atan(t) = atan(i/64) + atan(u) with
// u = (t - i/64) / (1 + t i/64) = (n - c d) / (d + c n), |u| <= 1/128; c * d and c * n are exact
// products (c has 7 bits). Each double-double operation is within 2^-102 of its exact result,
// the table within 2^-106; the sum of them all stays well within the 2^-85 of the rounding
// test. A numerator scaled into the subnormals (placements other than kDirect, where t only
// shifts an angle of at least pi/4) costs less than the 2^-1000 allowed besides.
exact::Estimate double_double_arc_tangent(double numerator, double denominator,
                                          Placement placement) {
  const int scale = -(parts_of(denominator).exponent + 52);
  const double d = std::ldexp(denominator, scale);  // in [1, 2)
  const double n = std::ldexp(numerator, scale);
  const double i = std::nearbyint(n / d * 64);
  Pair arc_tangent;
  if (i == 0) {
    arc_tangent = arc_tangent_small(exact::divide(Pair{n, 0}, Pair{d, 0}));
  } else {
    const double c = i / 64;
    const Pair top = exact::add(Pair{n, 0}, exact::negated(exact::two_product(c, d)));
    const Pair bottom = exact::add(Pair{d, 0}, exact::two_product(c, n));
    const Pair u = exact::divide(top, bottom);
    arc_tangent = exact::add(to_pair(tables::kArcTangentOfSixtyFourths[static_cast<int>(i)]),
                             arc_tangent_small(u));
  }
  const Pair angle = placed(arc_tangent, placement);
  return exact::Estimate{angle, 0x1p-85 * std::fabs(angle.hi) + 0x1p-1000};
}

// ---- the multi-word evaluation ----

using wide::Approximation;
using wide::Fixed;
using wide::Unsigned128;

// atan(u) for 0 <= u <= 1/128 (and a hair) by its series: each term is the one before times
// u^2 (at most 2^-14), so the error it carries stays below 3 units; once a term is zero, the
// rest of the true series adds less than 4.
Approximation arc_tangent_series(const Fixed& u) {
  const std::size_t n = u.words.size() - 1;
  const Fixed u2 = wide::product(u, u);
  Fixed power = u;
  Fixed positive = u;
  Fixed negative = wide::fixed_zero(n);
  std::uint64_t terms = 1;
  for (std::uint32_t m = 1; !wide::is_zero(power); ++m) {
    power = wide::product(power, u2);
    Fixed term = power;
    wide::divide_small(term, 2 * m + 1);
    wide::add_to(m % 2 == 1 ? negative : positive, term);
    ++terms;
  }
  wide::subtract_from(positive, negative);
  return Approximation{positive, 3 * terms + 8};
}

double wide_arc_tangent(double numerator, double denominator, Placement placement) {
  const Parts a = parts_of(numerator);
  const Parts b = parts_of(denominator);
  const int scale = a.exponent - b.exponent;  // t = a.mantissa / b.mantissa * 2^scale, <= 1
  const auto i = static_cast<std::uint32_t>(std::nearbyint(numerator / denominator * 64));
  // Twice the words each time the interval still holds a point halfway between two doubles.
  // The exact value is never such a point (an angle whose tangent is a non-zero rational
  // number is transcendental), so the loop ends; in practice at 256 bits.
  for (std::size_t n = 8;; n *= 2) {
    Approximation arc_tangent;
    if (i == 0) {
      // u = t, from the integers, truncated: one unit.
      arc_tangent = arc_tangent_series(wide::quotient(a.mantissa, b.mantissa, scale, n));
      arc_tangent.error_units += 1;
    } else {
      // i >= 1 means t >= 2^-7 and scale >= -8: t = A / B with A, B integers below 2^61, and
      // u = (64 A - i B) / (64 B + i A), both below 2^68.
      const Unsigned128 big_a = a.mantissa;
      const Unsigned128 big_b = Unsigned128{b.mantissa} << -scale;
      const Unsigned128 plus = 64 * big_a;
      const Unsigned128 minus = i * big_b;
      const bool u_negative = plus < minus;
      const Unsigned128 top = u_negative ? minus - plus : plus - minus;
      const Unsigned128 bottom = 64 * big_b + i * big_a;
      const Approximation small = arc_tangent_series(wide::quotient(top, bottom, 0, n));
      arc_tangent = wide::arc_tangent_of_ratio(i, 64, n);
      if (u_negative) {
        wide::subtract_from(arc_tangent.value, small.value);
      } else {
        wide::add_to(arc_tangent.value, small.value);
      }
      arc_tangent.error_units += small.error_units + 1;
    }
    Approximation angle = arc_tangent;
    if (placement != Placement::kDirect) {
      Approximation base = wide::half_pi(n);
      if (placement == Placement::kHalfMinus) {
        wide::double_in_place(base.value);
        base.error_units *= 2;
      }
      if (placement == Placement::kQuarterPlus) {
        wide::add_to(base.value, arc_tangent.value);
      } else {
        wide::subtract_from(base.value, arc_tangent.value);
      }
      angle = Approximation{base.value, base.error_units + arc_tangent.error_units};
    }
    Fixed below = angle.value;
    Fixed above = angle.value;
    Fixed error = wide::fixed_zero(n);
    wide::add_units(error, angle.error_units);
    if (wide::compare(below, error) <= 0) continue;
    wide::subtract_units(below, angle.error_units);
    wide::add_units(above, angle.error_units);
    const double low = wide::nearest_double(below);
    if (low == wide::nearest_double(above)) return low;
  }
}

// Where neither a special case nor a tiny quotient settles atan2(y, x): its magnitude is
// `placement` of atan(numerator / denominator).
struct General {
  double numerator, denominator;
  Placement placement;
};

bool general(double y, double x, General& out) {
  const double ay = std::fabs(y);
  const double ax = std::fabs(x);
  if (!(ay > 0 && ay < kInf && ax > 0 && ax < kInf)) return false;
  const bool left = std::signbit(x);
  const bool steep = ay > ax;
  out.numerator = steep ? ax : ay;
  out.denominator = steep ? ay : ax;
  out.placement = steep ? (left ? Placement::kQuarterPlus : Placement::kQuarterMinus)
                        : (left ? Placement::kHalfMinus : Placement::kDirect);
  return !(out.placement == Placement::kDirect && out.numerator / out.denominator < kTinyQuotient);
}

double arc_tangent(double y, double x, bool wide_only) {
  if (std::isnan(x) || std::isnan(y)) return kNaN;
  const double ay = std::fabs(y);
  const double ax = std::fabs(x);
  const bool left = std::signbit(x);
  double magnitude;
  General g{};
  if (ay == 0) {
    magnitude = left ? tables::kPi.hi : 0.0;
  } else if (std::isinf(ay)) {
    magnitude = std::isinf(ax) ? (left ? tables::kThreeQuarterPi.hi : tables::kHalfPi.hi / 2)
                               : tables::kHalfPi.hi;
  } else if (std::isinf(ax)) {
    magnitude = left ? tables::kPi.hi : 0.0;
  } else if (ax == 0) {
    magnitude = tables::kHalfPi.hi;
  } else if (!general(y, x, g)) {
    magnitude = tiny_arc_tangent(ay, ax);
  } else if (wide_only) {
    magnitude = wide_arc_tangent(g.numerator, g.denominator, g.placement);
  } else {
    const exact::Estimate quick = quick_arc_tangent(g.numerator, g.denominator, g.placement);
    if (!exact::nearest_if_certain(quick.value, quick.error, magnitude)) {
      const exact::Estimate dd = double_double_arc_tangent(g.numerator, g.denominator, g.placement);
      if (!exact::nearest_if_certain(dd.value, dd.error, magnitude)) {
        magnitude = wide_arc_tangent(g.numerator, g.denominator, g.placement);
      }
    }
  }
  return std::signbit(y) ? -magnitude : magnitude;
}

}  // namespace

double correctly_rounded_arc_tangent(double y, double x) {
  return arc_tangent(y, x, false);
}

double arc_tangent_by_wide_evaluation(double y, double x) {
  return arc_tangent(y, x, true);
}

bool arc_tangent_estimate(double y, double x, int step, exact::Estimate& estimate) {
  General g{};
  if (std::isnan(x) || std::isnan(y) || !general(y, x, g)) return false;
  estimate = step == 0 ? quick_arc_tangent(g.numerator, g.denominator, g.placement)
                       : double_double_arc_tangent(g.numerator, g.denominator, g.placement);
  return true;
}

}  // namespace quillmap::geometry

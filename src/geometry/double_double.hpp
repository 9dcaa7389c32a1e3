// Unevaluated sums of two doubles, hi + lo with |lo| <= ulp(hi) / 2: about 106 bits of
// precision out of plain IEEE double operations. The exact steps (two_sum, two_product) are
// the classical error-free transformations; two_product splits its operands (Veltkamp)
// instead of using a fused multiply-add, so that it gives the same bits on every target,
// with or without a fused instruction. Nothing here may be contracted into a fused
// multiply-add: the library is compiled with -ffp-contract=off.
//
// Relative error bounds, with u = 2^-53, for values without overflow or underflow (between
// 2^-960 and 2^995 in magnitude, so that splitting neither overflows nor loses bits), as
// proved for these algorithms in the literature on double-word arithmetic, and rounded up:
//   add (pair + pair, any signs):  3u^2 |exact sum|;
//   add (pair + double):           2u^2 |exact sum|;
//   multiply (pair * pair):        7u^2 |exact product|;
//   multiply (pair * double):      4u^2 |exact product|;
//   divide (pair / pair):          16u^2 |exact quotient|.
// The callers budget 16u^2 = 2^-102 for every one of them.
#pragma once

namespace quillmap::geometry::exact {

struct Pair {
  double hi, lo;
};

// a + b exactly, when |a| >= |b| or a is zero.
inline Pair fast_two_sum(double a, double b) {
  const double s = a + b;
  const double t = s - a;
  return Pair{s, b - t};
}

// a + b exactly, whatever their magnitudes.
inline Pair two_sum(double a, double b) {
  const double s = a + b;
  const double bb = s - a;
  const double err = (a - (s - bb)) + (b - bb);
  return Pair{s, err};
}

// a = hi + lo with hi holding the upper 26 bits of the significand.
inline Pair split(double a) {
  constexpr double kSplitter = 134217729.0;  // 2^27 + 1
  const double t = kSplitter * a;
  const double hi = t - (t - a);
  return Pair{hi, a - hi};
}

// a * b exactly (Dekker), for |a|, |b| < 2^995 and a product well above the subnormals.
inline Pair two_product(double a, double b) {
  const double p = a * b;
  const Pair sa = split(a);
  const Pair sb = split(b);
  const double err = ((sa.hi * sb.hi - p) + sa.hi * sb.lo + sa.lo * sb.hi) + sa.lo * sb.lo;
  return Pair{p, err};
}

inline Pair add(Pair a, Pair b) {
  const Pair s = two_sum(a.hi, b.hi);
  const Pair t = two_sum(a.lo, b.lo);
  Pair r = fast_two_sum(s.hi, s.lo + t.hi);
  return fast_two_sum(r.hi, r.lo + t.lo);
}

inline Pair add(Pair a, double b) {
  const Pair s = two_sum(a.hi, b);
  return fast_two_sum(s.hi, s.lo + a.lo);
}

inline Pair negated(Pair a) {
  return Pair{-a.hi, -a.lo};
}

inline Pair multiply(Pair a, Pair b) {
  const Pair p = two_product(a.hi, b.hi);
  return fast_two_sum(p.hi, p.lo + (a.hi * b.lo + a.lo * b.hi));
}

inline Pair multiply(Pair a, double b) {
  const Pair p = two_product(a.hi, b);
  return fast_two_sum(p.hi, p.lo + a.lo * b);
}

inline Pair divide(Pair a, Pair b) {
  const double q1 = a.hi / b.hi;
  // a - q1 * b, to a pair's precision.
  const Pair r = add(a, negated(multiply(b, q1)));
  const double q2 = r.hi / b.hi;
  const Pair r2 = add(r, negated(multiply(b, q2)));
  const double q3 = r2.hi / b.hi;
  const Pair q = fast_two_sum(q1, q2);
  return add(q, q3);
}

// A value and a bound on its distance from the exact one.
struct Estimate {
  Pair value;
  double error;
};

// The nearest double to every number within `error` of v.hi + v.lo, when they all have the
// same nearest double: true, with that double in `nearest`. False when the interval holds a
// point halfway between two doubles, so that the rounding cannot be told at this precision.
// Rounding is monotonic, so the ends of the interval decide; they are widened to twice the
// bound and by what rounding v.lo +- bound can lose, so the computed ends lie outside the
// true ones.
inline bool nearest_if_certain(Pair v, double error, double& nearest) {
  const double margin = 2 * error + 0x1p-52 * (v.lo < 0 ? -v.lo : v.lo);
  const double below = v.hi + (v.lo - margin);
  const double above = v.hi + (v.lo + margin);
  if (below != above) return false;
  nearest = below;
  return true;
}

}  // namespace quillmap::geometry::exact

#include "geometry/sine_cosine.hpp"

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
constexpr double kQuarterPi = 0x1.921fb54442d18p-1;
constexpr double kTwoOverPi = 0x1.45f306dc9c883p-1;

// Below 2^-27 the sine rounds to the angle itself (it is below it by less than |x|^3 / 6,
// under half an ulp of x even where x is a power of two) and the cosine to 1 (it is below 1
// by less than x^2 / 2 < 2^-55, under half the gap 2^-53 below 1).
constexpr double kTiny = 0x1p-27;

std::uint64_t bits_of(double x) {
  std::uint64_t bits;
  std::memcpy(&bits, &x, sizeof bits);
  return bits;
}

Pair to_pair(tables::Pair p) {
  return Pair{p.hi, p.lo};
}

// ---- argument reduction: angle = quadrant * pi/2 + r, |r| <= pi/4 (and a hair) ----

struct Reduced {
  Pair r;
  std::uint32_t quadrant;  // modulo 4
  double error;            // bound on |r - (r.hi + r.lo)| besides a relative 2^-103
};

// Cody-Waite, for pi/4 < |x| < 2^20: k is below 2^20, so k times each 33-bit part of pi/2 is
// exact, x - k * part0 is exact (the two are within a factor of two), and the rest is summed
// in double-double. What is left out (k times the rounding of k * part3 and the part of pi/2
// beyond the four) is below 2^-135.
Reduced reduce_moderate(double x) {
  const double k = std::nearbyint(x * kTwoOverPi);
  const double t = x - k * tables::kHalfPiParts[0];
  Pair r = exact::two_sum(t, -(k * tables::kHalfPiParts[1]));
  r = exact::add(r, -(k * tables::kHalfPiParts[2]));
  r = exact::add(r, -(k * tables::kHalfPiParts[3]));
  const auto quadrant = static_cast<std::uint32_t>(static_cast<std::int64_t>(k) & 3);
  return Reduced{r, quadrant, 0x1p-130};
}

// Payne-Hanek, for |x| >= 2^20: with |x| = M * 2^e (M an integer of 53 bits), |x| * 2/pi
// modulo 4 needs only the bits of 2/pi from weight 2^-(e-1) on (those before give multiples
// of 4). A window of nine words from there, times M, holds the quadrant and at least 255 bits
// of the fraction; the bits after the window change the fraction by less than 2^-200.
Reduced reduce_large(double x) {
  const std::uint64_t bits = bits_of(x);
  const std::uint64_t mantissa = (bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52);
  const int e = static_cast<int>((bits >> 52) & 0x7ff) - 1075;
  constexpr int kWindow = 9;
  const int first_bit = e - 1 < 1 ? 1 : e - 1;
  const int first_word = (first_bit - 1) / 32;

  // The product, little-endian in 32-bit words.
  std::uint32_t product[kWindow + 2] = {};
  const std::uint64_t m[2] = {mantissa & 0xffffffffu, mantissa >> 32};
  for (int i = 0; i < kWindow; ++i) {
    const std::uint64_t w = tables::kTwoOverPiBits[first_word + kWindow - 1 - i];
    std::uint64_t carry = 0;
    for (int j = 0; j < 2; ++j) {
      const std::uint64_t t = w * m[j] + product[i + j] + carry;
      product[i + j] = static_cast<std::uint32_t>(t);
      carry = t >> 32;
    }
    for (int k = i + 2; carry != 0 && k < kWindow + 2; ++k) {
      const std::uint64_t t = std::uint64_t{product[k]} + carry;
      product[k] = static_cast<std::uint32_t>(t);
      carry = t >> 32;
    }
  }
  // |x| * (window) = product * 2^-point: bit `point` of the product has weight 1.
  const int point = 32 * (first_word + kWindow) - e;
  auto bit = [&](int b) { return (product[b / 32] >> (b % 32)) & 1u; };
  std::uint32_t quadrant = bit(point) + 2 * bit(point + 1);

  // The fraction: the bits below `point`, as a signed value in [-1/2, 1/2).
  std::uint32_t fraction[kWindow + 2] = {};
  const int full_words = point / 32;
  for (int k = 0; k < full_words; ++k) fraction[k] = product[k];
  if (point % 32 != 0) fraction[full_words] = product[full_words] & ((1u << (point % 32)) - 1);
  const bool negative = bit(point - 1) != 0;
  if (negative) {
    // 2^point - fraction, the magnitude of fraction - 1: the two's complement within `point`
    // bits.
    const int used_words = point % 32 == 0 ? full_words : full_words + 1;
    std::uint32_t borrow = 0;
    for (int k = 0; k < used_words; ++k) {
      const std::uint32_t w = fraction[k];
      fraction[k] = 0u - w - borrow;
      borrow = (w != 0 || borrow != 0) ? 1u : 0u;
    }
    if (point % 32 != 0) fraction[full_words] &= (1u << (point % 32)) - 1;
    ++quadrant;
  }
  int lead = -1;
  for (int k = full_words; k >= 0 && lead < 0; --k) {
    if (fraction[k] != 0) lead = 32 * k + 31 - std::countl_zero(fraction[k]);
  }
  Pair r{0, 0};
  if (lead >= 0) {
    // The 106 bits from the leading one, as two doubles of 53 bits each.
    auto bits_below = [&](int top, int count) {  // bits top-count+1 ... top, as an integer
      std::uint64_t v = 0;
      for (int b = top; b > top - count; --b)
        v = (v << 1) | (b >= 0 ? (fraction[b / 32] >> (b % 32)) & 1u : 0u);
      return v;
    };
    const double hi = std::ldexp(static_cast<double>(bits_below(lead, 53)), lead - 52 - point);
    const double lo =
        std::ldexp(static_cast<double>(bits_below(lead - 53, 53)), lead - 105 - point);
    r = exact::multiply(exact::fast_two_sum(hi, lo), to_pair(tables::kHalfPi));
  }
  if (negative) r = exact::negated(r);
  if (x < 0) {
    r = exact::negated(r);
    quadrant = 0u - quadrant;
  }
  return Reduced{r, quadrant & 3, 0x1p-190};
}

Reduced reduce(double x) {
  const double ax = std::fabs(x);
  if (ax <= kQuarterPi) return Reduced{Pair{x, 0}, 0, 0};
  if (ax < 0x1p20) return reduce_moderate(x);
  return reduce_large(x);
}

// ---- the quick evaluation: the exact products that carry the result, the rest in doubles ----

using exact::Estimate;

struct QuickEvaluated {
  Estimate sin, cos;
};

// With r = a + d, a = i/64 and d = dh + dl (|dh| <= 2^-7, |dl| <= 2^-54), S + C i the table's
// sin a + cos a i, and z = dh^2 = zh + zl exactly:
//   sin r = S + C dh - S zh/2 + [S (cos d - 1 + zh/2) + C (sin d - dh)]
//   cos r = C - S dh - C zh/2 + [C (cos d - 1 + zh/2) - S (sin d - dh)]
// The first three terms are summed exactly (two products, two sums); the bracket is below
// 2^-23 and taken in doubles. Its errors, counted term by term with u = 2^-53: the series'
// small parts below 2^-72.5 (the rounding of dh zh and its sums), the rest and the final
// additions below 2^-74.5, together under 2^-72 absolute; the bound used is 2^-70. For i = 0
// the sine is dh + (sin d - dh), whose error shrinks with the angle: below
// 2^-51.2 |dh|^3 + 2^-104 |dh|, bounded as 2^-50 |dh|^3 + 2^-101 |dh|. The reduction adds its
// relative 2^-103, bounded as 2^-100 |r|, and its own error.
QuickEvaluated quick_evaluate(const Reduced& reduced) {
  const Pair r = reduced.r;
  const double i = std::nearbyint(r.hi * 64);
  const double dh = r.hi - i / 64;  // exact
  const double dl = r.lo;
  const Pair z = exact::two_product(dh, dh);
  const double zh = z.hi;
  // sin d - dh and cos d - 1 + zh/2, from the Taylor series with zh for d^2 in the terms
  // past the first.
  const double w = dh * zh;
  const double sin_small = dl - w / 6 - dh * z.lo / 6 - zh * dl / 2 +
                           w * zh * (1.0 / 120 + zh * (-1.0 / 5040 + zh / 362880));
  const double cos_small =
      -z.lo / 2 - dh * dl + zh * zh * (1.0 / 24 + zh * (-1.0 / 720 + zh / 40320));
  const double shared_error = reduced.error + 0x1p-100 * std::fabs(r.hi);

  QuickEvaluated out{};
  if (i == 0) {
    const double dh3 = std::fabs(w);
    out.sin =
        Estimate{Pair{dh, sin_small}, 0x1p-50 * dh3 + 0x1p-101 * std::fabs(dh) + shared_error};
    const Pair one = exact::fast_two_sum(1.0, -zh / 2);
    out.cos = Estimate{Pair{one.hi, one.lo + cos_small}, 0x1p-70 + shared_error};
    return out;
  }
  const int index = static_cast<int>(i < 0 ? -i : i);
  const tables::SineCosinePair& entry = tables::kSineCosineOfSixtyFourths[index];
  const double sh = i < 0 ? -entry.sin.hi : entry.sin.hi;
  const double sl = i < 0 ? -entry.sin.lo : entry.sin.lo;
  const double ch = entry.cos.hi;
  const double cl = entry.cos.lo;
  {
    const Pair p = exact::two_product(ch, dh);
    const Pair q = exact::two_product(sh, zh);
    const Pair s1 = exact::two_sum(sh, p.hi);
    const Pair s2 = exact::two_sum(s1.hi, -q.hi / 2);
    const double small =
        s1.lo + s2.lo + p.lo - q.lo / 2 + sl * (1 - zh / 2) + cl * (dh + sin_small);
    out.sin =
        Estimate{Pair{s2.hi, (small + sh * cos_small) + ch * sin_small}, 0x1p-70 + shared_error};
  }
  {
    const Pair p = exact::two_product(sh, dh);
    const Pair q = exact::two_product(ch, zh);
    const Pair s1 = exact::two_sum(ch, -p.hi);
    const Pair s2 = exact::two_sum(s1.hi, -q.hi / 2);
    const double small =
        s1.lo + s2.lo - p.lo - q.lo / 2 + cl * (1 - zh / 2) - sl * (dh + sin_small);
    out.cos =
        Estimate{Pair{s2.hi, (small + ch * cos_small) - sh * sin_small}, 0x1p-70 + shared_error};
  }
  return out;
}

// A pair is negated by exact::negated, which argument lookup finds; an estimate keeps its error.
Estimate negated(const Estimate& e) {
  return Estimate{exact::negated(e.value), e.error};
}

// sin or cos of quadrant * pi/2 + r, from those of r (`e` holds them as `sin` and `cos`).
template <class Both>
auto in_quadrant(const Both& e, std::uint32_t quadrant) {
  switch (quadrant & 3) {
    case 0:
      return e.sin;
    case 1:
      return e.cos;
    case 2:
      return negated(e.sin);
    default:
      return negated(e.cos);
  }
}

// ---- evaluation for |r| <= pi/4: r = i/64 + d with |d| <= 1/128 ----

struct Evaluated {
  Pair sin, cos;
};

// Each double-double operation is within 2^-102 of its exact result (double_double.hpp); the
// table entries within 2^-106; the parts of the polynomials taken in plain doubles add less
// than 2^-100 relative, and the terms left out less than 2^-110. Some twenty operations stay
// well within the 2^-85 that the rounding test allows.
Evaluated evaluate(Pair r) {
  const double i = std::nearbyint(r.hi * 64);
  const Pair d = exact::two_sum(r.hi - i / 64, r.lo);
  const Pair d2 = exact::multiply(d, d);
  const double z = d2.hi;

  const double sin_tail = z * (-1.0 / 5040 + z * (1.0 / 362880 - z / 39916800));
  Pair sin_inner = exact::add(to_pair(tables::kOneOver120), sin_tail);
  sin_inner =
      exact::add(exact::negated(to_pair(tables::kOneOver6)), exact::multiply(d2, sin_inner));
  const Pair sin_d = exact::add(d, exact::multiply(exact::multiply(d, d2), sin_inner));

  const double cos_tail =
      z * (-1.0 / 720 + z * (1.0 / 40320 + z * (-1.0 / 3628800 + z / 479001600)));
  Pair cos_inner = exact::add(to_pair(tables::kOneOver24), cos_tail);
  cos_inner = exact::add(Pair{-0.5, 0}, exact::multiply(d2, cos_inner));
  const Pair cos_d = exact::add(Pair{1, 0}, exact::multiply(d2, cos_inner));

  if (i == 0) return Evaluated{sin_d, cos_d};
  const int index = static_cast<int>(i < 0 ? -i : i);
  const tables::SineCosinePair& entry = tables::kSineCosineOfSixtyFourths[index];
  const Pair s = i < 0 ? exact::negated(to_pair(entry.sin)) : to_pair(entry.sin);
  const Pair c = to_pair(entry.cos);
  return Evaluated{
      exact::add(exact::multiply(s, cos_d), exact::multiply(c, sin_d)),
      exact::add(exact::multiply(c, cos_d), exact::negated(exact::multiply(s, sin_d)))};
}

double error_bound(Pair v, double reduction_error) {
  return 0x1p-85 * std::fabs(v.hi) + reduction_error;
}

// ---- the multi-word evaluation ----

using wide::Approximation;
using wide::Fixed;

// sin(r) or cos(r) for 0 <= r <= pi/4 (and a hair), by their Taylor series: term m is term
// m-1 times r^2 / ((2m)(2m+1)) (sine) or r^2 / ((2m-1)(2m)) (cosine), which shrinks it at
// least ninefold, so the error it carries stays below 4 units; once a term is zero, the rest
// of the true series adds less than 8 units.
Approximation taylor(const Fixed& r, bool cosine) {
  const std::size_t n = r.words.size() - 1;
  const Fixed r2 = wide::product(r, r);
  Fixed term = cosine ? wide::fixed_integer(1, n) : r;
  Fixed positive = term;
  Fixed negative = wide::fixed_zero(n);
  std::uint64_t terms = 1;
  for (std::uint32_t m = 1; !wide::is_zero(term); ++m) {
    term = wide::product(term, r2);
    wide::divide_small(term, cosine ? (2 * m - 1) * (2 * m) : (2 * m) * (2 * m + 1));
    wide::add_to(m % 2 == 1 ? negative : positive, term);
    ++terms;
  }
  wide::subtract_from(positive, negative);
  return Approximation{positive, 4 * terms + 8};
}

double wide_evaluation(double x, bool cosine) {
  const std::uint64_t bits = bits_of(x);
  const std::uint64_t mantissa = (bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52);
  const int e = static_cast<int>((bits >> 52) & 0x7ff) - 1075;  // |x| = mantissa * 2^e
  const std::size_t extra_words =
      static_cast<std::size_t>(((e + 53 > 0 ? e + 53 : 0) + 64) / 32 + 1);
  // Twice the words each time the interval still holds a point halfway between two doubles.
  // The exact value is never such a point (the sine and cosine of a non-zero rational number
  // are transcendental), so the loop ends; in practice at 256 bits.
  for (std::size_t n = 8;; n *= 2) {
    // |x| = quotient * c + r exactly, with c the computed pi/2: the true reduced angle is r
    // plus quotient * (pi/2 - c), under 2^(e+54) * 2^-32(n + extra) * c's error units, less
    // than one unit of n words.
    const std::size_t q_words = n + extra_words;
    const Approximation c = wide::half_pi(q_words);
    Fixed r = wide::fixed_zero(q_words);
    std::uint32_t quadrant = 0;
    auto step = [&](bool one) {
      wide::double_in_place(r);
      if (one) r.words[0] += 1;  // r < 2c + 1 < 5 after doubling
      quadrant *= 2;
      while (wide::compare(r, c.value) >= 0) {
        wide::subtract_from(r, c.value);
        ++quadrant;
      }
    };
    if (e >= 0) {
      for (int b = 52; b >= 0; --b) step(((mantissa >> b) & 1) != 0);
      for (int b = 0; b < e; ++b) step(false);
    } else {
      const std::uint64_t integer = -e >= 53 ? 0 : mantissa >> -e;
      for (int b = 63 - std::countl_zero(integer | 1); b >= 0 && integer != 0; --b) {
        step(((integer >> b) & 1) != 0);
      }
      const std::uint64_t fraction =
          -e >= 64 ? mantissa : mantissa & ((std::uint64_t{1} << -e) - 1);
      wide::add_to(r, wide::from_double(std::ldexp(static_cast<double>(fraction), e), q_words));
      while (wide::compare(r, c.value) >= 0) {
        wide::subtract_from(r, c.value);
        ++quadrant;
      }
    }
    // Past pi/4, turn to the next quadrant: the angle is (quadrant + 1) * pi/2 - (c - r).
    Fixed half = c.value;
    wide::divide_small(half, 2);
    bool turned_back = false;
    if (wide::compare(r, half) > 0) {
      Fixed rest = c.value;
      wide::subtract_from(rest, r);
      r = rest;
      ++quadrant;
      turned_back = true;
    }
    const std::uint32_t q = (quadrant + (cosine ? 1 : 0)) & 3;
    const bool of_cosine = (q & 1) != 0;
    bool negative = q >= 2;
    if (!of_cosine && turned_back) negative = !negative;
    if (!cosine && x < 0) negative = !negative;

    // Reduction and truncation to n words: 2 units; the series' own bound on top.
    Approximation value = taylor(wide::truncated(r, n), of_cosine);
    const std::uint64_t error = value.error_units + 2;
    Fixed below = value.value;
    Fixed above = value.value;
    Fixed error_fixed = wide::fixed_zero(n);
    wide::add_units(error_fixed, error);
    if (wide::compare(below, error_fixed) <= 0) continue;
    wide::subtract_units(below, error);
    wide::add_units(above, error);
    const double low = wide::nearest_double(below);
    if (low == wide::nearest_double(above)) return negative ? -low : low;
  }
}

}  // namespace

SineCosine correctly_rounded_sine_cosine(double angle) {
  const double ax = std::fabs(angle);
  if (!(ax <= std::numeric_limits<double>::max())) return SineCosine{kNaN, kNaN};
  if (ax < kTiny) return SineCosine{angle, 1.0};
  const Reduced reduced = reduce(angle);
  const QuickEvaluated quick = quick_evaluate(reduced);
  const Estimate sine = in_quadrant(quick, reduced.quadrant);
  const Estimate cosine = in_quadrant(quick, reduced.quadrant + 1);
  SineCosine result{};
  const bool sine_known = exact::nearest_if_certain(sine.value, sine.error, result.sin);
  const bool cosine_known = exact::nearest_if_certain(cosine.value, cosine.error, result.cos);
  if (sine_known && cosine_known) return result;
  // Near a rounding boundary: the double-double evaluation, then the multi-word one.
  const Evaluated evaluated = evaluate(reduced.r);
  if (!sine_known) {
    const Pair v = in_quadrant(evaluated, reduced.quadrant);
    if (!exact::nearest_if_certain(v, error_bound(v, reduced.error), result.sin)) {
      result.sin = wide_evaluation(angle, false);
    }
  }
  if (!cosine_known) {
    const Pair v = in_quadrant(evaluated, reduced.quadrant + 1);
    if (!exact::nearest_if_certain(v, error_bound(v, reduced.error), result.cos)) {
      result.cos = wide_evaluation(angle, true);
    }
  }
  return result;
}

exact::Estimate sine_cosine_estimate(double angle, bool cosine, int step) {
  const Reduced reduced = reduce(angle);
  const std::uint32_t quadrant = reduced.quadrant + (cosine ? 1 : 0);
  if (step == 0) return in_quadrant(quick_evaluate(reduced), quadrant);
  const Pair v = in_quadrant(evaluate(reduced.r), quadrant);
  return Estimate{v, error_bound(v, reduced.error)};
}

double sine_by_wide_evaluation(double angle) {
  const double ax = std::fabs(angle);
  if (!(ax <= std::numeric_limits<double>::max())) return kNaN;
  if (ax < kTiny) return angle;
  return wide_evaluation(angle, false);
}

double cosine_by_wide_evaluation(double angle) {
  const double ax = std::fabs(angle);
  if (!(ax <= std::numeric_limits<double>::max())) return kNaN;
  if (ax < kTiny) return 1.0;
  return wide_evaluation(angle, true);
}

}  // namespace quillmap::geometry

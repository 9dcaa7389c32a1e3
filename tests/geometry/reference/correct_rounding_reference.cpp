// The sine, cosine and arc tangent held to MPFR's correctly rounded results, bit for bit, on
// a sweep of arguments: the angles a drawing turns by, doubles of every exponent, and the
// places where rounding is hard (near multiples of pi/2, tiny and huge arguments, subnormal
// quotients). Built only where MPFR is installed (tests/CMakeLists.txt); the sweep's size comes
// from QUILLMAP_REFERENCE_ARGUMENTS.
#include <gtest/gtest.h>
#include <mpfr.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "geometry/arc_tangent.hpp"
#include "geometry/sine_cosine.hpp"

namespace quillmap::geometry {
namespace {

constexpr long kArguments = QUILLMAP_REFERENCE_ARGUMENTS;
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

std::uint64_t bits_of(double x) {
  std::uint64_t b;
  std::memcpy(&b, &x, sizeof b);
  return b;
}

double from_bits(std::uint64_t b) {
  double x;
  std::memcpy(&x, &b, sizeof x);
  return x;
}

// The same bits, or both NaN.
bool same(double a, double b) {
  return (std::isnan(a) && std::isnan(b)) || bits_of(a) == bits_of(b);
}

std::string hex(double x) {
  char text[64];
  std::snprintf(text, sizeof text, "%a", x);
  return text;
}

// MPFR with the exponent range of doubles, so that subnormal results round as doubles do.
class Reference {
 public:
  Reference() {
    mpfr_set_emin(-1073);
    mpfr_set_emax(1024);
    mpfr_inits2(53, a_, b_, r_, static_cast<mpfr_ptr>(nullptr));
  }
  ~Reference() { mpfr_clears(a_, b_, r_, static_cast<mpfr_ptr>(nullptr)); }
  Reference(const Reference&) = delete;
  Reference& operator=(const Reference&) = delete;

  double sin(double x) { return unary(x, mpfr_sin); }
  double cos(double x) { return unary(x, mpfr_cos); }
  double atan2(double y, double x) {
    mpfr_set_d(a_, y, MPFR_RNDN);
    mpfr_set_d(b_, x, MPFR_RNDN);
    const int t = mpfr_atan2(r_, a_, b_, MPFR_RNDN);
    mpfr_subnormalize(r_, t, MPFR_RNDN);
    return mpfr_get_d(r_, MPFR_RNDN);
  }

 private:
  double unary(double x, int (*f)(mpfr_ptr, mpfr_srcptr, mpfr_rnd_t)) {
    mpfr_set_d(a_, x, MPFR_RNDN);
    const int t = f(r_, a_, MPFR_RNDN);
    mpfr_subnormalize(r_, t, MPFR_RNDN);
    return mpfr_get_d(r_, MPFR_RNDN);
  }
  mpfr_t a_, b_, r_;
};

// A small deterministic generator (splitmix64), the same on every platform.
struct Random {
  std::uint64_t state;
  std::uint64_t next() {
    std::uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
  }
  double unit() { return static_cast<double>(next() >> 11) * 0x1p-53; }  // [0, 1)
  int below(int n) { return static_cast<int>(next() % static_cast<std::uint64_t>(n)); }
  double sign() { return (next() & 1) != 0 ? -1.0 : 1.0; }
  // Any finite double, every exponent equally likely.
  double any_finite() {
    for (;;) {
      const double x = from_bits(next());
      if (std::isfinite(x)) return x;
    }
  }
};

// The angles a drawing turns by: the direction between two grid cells, and that plus or minus
// the eighth and quarter turns of arcs, arrow heads and labels.
double drawing_angle(Random& random) {
  const double spacing = 160;
  const double dx =
      (random.below(25) - 12) * spacing + (random.below(4) == 0 ? random.below(41) - 20 : 0);
  const double dy =
      (random.below(25) - 12) * spacing + (random.below(4) == 0 ? random.below(41) - 20 : 0);
  const double theta = std::atan2(dy, dx);
  const double turns[] = {0,
                          std::numbers::pi / 4,
                          -std::numbers::pi / 4,
                          -std::numbers::pi / 2,
                          std::numbers::pi / 2,
                          std::numbers::pi};
  return theta + turns[random.below(6)];
}

// Doubles near k * pi/2: the nearest to it and a few of its neighbours.
double near_quarter_turns(Random& random) {
  const int scale = random.below(4);
  const double k = scale == 0   ? random.below(16)
                   : scale == 1 ? random.below(1 << 20)
                   : scale == 2 ? std::ldexp(random.unit() + 1, 20 + random.below(30))
                                : std::ldexp(random.unit() + 1, 50 + random.below(900));
  double x = k * (std::numbers::pi / 2);
  for (int step = random.below(7) - 3; step != 0; step += step < 0 ? 1 : -1) {
    x = std::nextafter(x, step < 0 ? -kInf : kInf);
  }
  return x * random.sign();
}

double sweep_argument(Random& random, long i) {
  switch (i % 5) {
    case 0:
      return random.any_finite();
    case 1:
      return drawing_angle(random);
    case 2:
      return (random.unit() * 20 - 10);
    case 3:
      return near_quarter_turns(random);
    default:
      return std::ldexp(random.unit() + 1, random.below(160) - 80) * random.sign();
  }
}

const double kSineCosineEdges[] = {
    0.0,
    -0.0,
    kInf,
    -kInf,
    kNaN,
    0x1p-1074,
    -0x1p-1074,
    0x1p-1022,
    0x0.fffffffffffffp-1022,
    std::numeric_limits<double>::max(),
    -std::numeric_limits<double>::max(),
    // Where the answer stops being the angle itself (sine) or 1 (cosine), and the bounds of
    // the reductions.
    0x1p-27,
    0x1.fffffffffffffp-28,
    0x1p-26,
    0x1.fffffffffffffp-27,
    0x1.921fb54442d18p-1,
    0x1.921fb54442d19p-1,
    0x1p20,
    0x1.fffffffffffffp19,
    -0x1p20,
    // Multiples of pi/4 and pi/2 as doubles, and the double nearest a multiple of pi/2 of all
    // (6381956970095103 * 2^797).
    std::numbers::pi / 4,
    std::numbers::pi / 2,
    3 * std::numbers::pi / 4,
    std::numbers::pi,
    -std::numbers::pi,
    2 * std::numbers::pi,
    0x16ac5b262ca1ffp797,
    -0x16ac5b262ca1ffp797,
    1e22,
    1e300,
    0x1p1023,
    0x1p1000,
    0x1p64,
    0x1p53,
};

TEST(CorrectRoundingReference, SineAndCosine) {
  Reference reference;
  Random random{1};
  std::vector<double> arguments(std::begin(kSineCosineEdges), std::end(kSineCosineEdges));
  for (long i = 0; i < kArguments; ++i) arguments.push_back(sweep_argument(random, i));
  long failures = 0;
  for (const double x : arguments) {
    const SineCosine ours = correctly_rounded_sine_cosine(x);
    const double sin = reference.sin(x);
    const double cos = reference.cos(x);
    if (same(ours.sin, sin) && same(ours.cos, cos)) continue;
    if (++failures <= 10) {
      ADD_FAILURE() << "x = " << hex(x) << ": sin " << hex(ours.sin) << " (MPFR " << hex(sin)
                    << "), cos " << hex(ours.cos) << " (MPFR " << hex(cos) << ")";
    }
  }
  EXPECT_EQ(failures, 0) << "of " << arguments.size() << " arguments";
}

// Arguments for atan2: grid offsets as the drawing takes them, both signs of both axes with
// zeros and infinities, pairs over all exponents, and subnormal quotients (including exact
// halfway points, which round toward zero).
std::vector<std::pair<double, double>> arc_tangent_arguments(long count) {
  std::vector<std::pair<double, double>> pairs;
  const double specials[] = {0.0, -0.0, kInf,      -kInf,      kNaN,
                             1.0, -1.0, 0x1p-1074, -0x1p-1074, std::numeric_limits<double>::max(),
                             -3.0};
  for (double y : specials) {
    for (double x : specials) pairs.emplace_back(y, x);
  }
  const double halfway[][2] = {{0x3p-1074, 2}, {0x3p-1074, -2},  {-0x5p-1074, 2},
                               {0x1p-1074, 2}, {0x1p-1074, 1.5}, {0x1p-1074, 0x1p1023},
                               {0x1p-1022, 3}, {1, 0x1p1023},    {0x1p-1000, 0x1p60}};
  for (const auto& h : halfway) pairs.emplace_back(h[0], h[1]);
  Random random{2};
  for (long i = 0; i < count; ++i) {
    switch (i % 5) {
      case 0:
        pairs.emplace_back(random.any_finite(), random.any_finite());
        break;
      case 1: {
        const double spacing = 160;
        const double end = random.below(3) == 0 ? random.below(41) - 20 : 0;
        pairs.emplace_back((random.below(25) - 12) * spacing + end,
                           (random.below(25) - 12) * spacing - end);
        break;
      }
      case 2:
        pairs.emplace_back(random.unit() * 2 - 1, random.unit() * 2 - 1);
        break;
      case 3: {
        // Near the diagonals and axes, and subnormal quotients.
        const double a = random.unit() + 1;
        const int kind = random.below(3);
        if (kind == 0) {
          pairs.emplace_back(a * random.sign(), std::nextafter(a, 3) * random.sign());
        } else if (kind == 1) {
          pairs.emplace_back(from_bits(random.next() >> 12) * random.sign(),
                             std::ldexp(a, random.below(64)) * random.sign());
        } else {
          pairs.emplace_back(std::ldexp(a, -random.below(1100)) * random.sign(),
                             std::ldexp(random.unit() + 1, random.below(200) - 100));
        }
        break;
      }
      default:
        pairs.emplace_back(std::ldexp(random.unit() + 1, random.below(400) - 200) * random.sign(),
                           std::ldexp(random.unit() + 1, random.below(400) - 200) * random.sign());
    }
  }
  return pairs;
}

TEST(CorrectRoundingReference, ArcTangent) {
  Reference reference;
  const auto pairs = arc_tangent_arguments(kArguments);
  long failures = 0;
  for (const auto& [y, x] : pairs) {
    const double ours = correctly_rounded_arc_tangent(y, x);
    const double expected = reference.atan2(y, x);
    if (same(ours, expected)) continue;
    if (++failures <= 10) {
      ADD_FAILURE() << "atan2(" << hex(y) << ", " << hex(x) << ") = " << hex(ours) << " (MPFR "
                    << hex(expected) << ")";
    }
  }
  EXPECT_EQ(failures, 0) << "of " << pairs.size() << " arguments";
}

// The faster steps answer only when their error bound shows the rounding, so a bound that
// is too small would give a wrong last bit, but only for the rare value that lies near a
// rounding boundary. Here every bound is held to the distance of its value from the exact one
// (MPFR at 300 bits), on a tenth of the sweep.
class Distance {
 public:
  Distance() { mpfr_inits2(300, exact_, a_, b_, d_, static_cast<mpfr_ptr>(nullptr)); }
  ~Distance() { mpfr_clears(exact_, a_, b_, d_, static_cast<mpfr_ptr>(nullptr)); }
  Distance(const Distance&) = delete;
  Distance& operator=(const Distance&) = delete;

  // Whether hi + lo lies within `bound` of sin or cos of x.
  bool sine_cosine_within(double x, bool cosine, const exact::Estimate& e) {
    mpfr_set_d(a_, x, MPFR_RNDN);
    (cosine ? mpfr_cos : mpfr_sin)(exact_, a_, MPFR_RNDN);
    return within(e);
  }
  // Whether hi + lo lies within `bound` of |atan2(y, x)|.
  bool arc_tangent_within(double y, double x, const exact::Estimate& e) {
    mpfr_set_d(a_, std::fabs(y), MPFR_RNDN);
    mpfr_set_d(b_, x, MPFR_RNDN);
    mpfr_atan2(exact_, a_, b_, MPFR_RNDN);
    return within(e);
  }

 private:
  bool within(const exact::Estimate& e) {
    mpfr_sub_d(d_, exact_, e.value.hi, MPFR_RNDN);
    mpfr_sub_d(d_, d_, e.value.lo, MPFR_RNDN);
    mpfr_abs(d_, d_, MPFR_RNDN);
    return mpfr_cmp_d(d_, e.error) <= 0;
  }
  mpfr_t exact_, a_, b_, d_;
};

TEST(CorrectRoundingReference, ErrorBoundsHold) {
  Distance distance;
  Random random{4};
  long failures = 0;
  for (long i = 0; i < kArguments / 10; ++i) {
    const double x = sweep_argument(random, i);
    if (!std::isfinite(x) || std::fabs(x) < 0x1p-27) continue;
    for (int step = 0; step < 2; ++step) {
      for (bool cosine : {false, true}) {
        if (distance.sine_cosine_within(x, cosine, sine_cosine_estimate(x, cosine, step))) continue;
        if (++failures <= 10) {
          ADD_FAILURE() << (cosine ? "cos(" : "sin(") << hex(x) << "), step " << step;
        }
      }
    }
  }
  for (const auto& [y, x] : arc_tangent_arguments(kArguments / 10)) {
    for (int step = 0; step < 2; ++step) {
      exact::Estimate e{};
      if (!arc_tangent_estimate(y, x, step, e) || distance.arc_tangent_within(y, x, e)) continue;
      if (++failures <= 10) {
        ADD_FAILURE() << "atan2(" << hex(y) << ", " << hex(x) << "), step " << step;
      }
    }
  }
  EXPECT_EQ(failures, 0);
}

// The multi-word evaluations answer whenever the fast ones cannot tell, which random
// arguments almost never show: here they answer every argument of a smaller sweep.
TEST(CorrectRoundingReference, WideEvaluations) {
  Reference reference;
  Random random{3};
  std::vector<double> arguments(std::begin(kSineCosineEdges), std::end(kSineCosineEdges));
  for (long i = 0; i < kArguments / 200; ++i) arguments.push_back(sweep_argument(random, i));
  long failures = 0;
  for (const double x : arguments) {
    const double sin = sine_by_wide_evaluation(x);
    const double cos = cosine_by_wide_evaluation(x);
    if (same(sin, reference.sin(x)) && same(cos, reference.cos(x))) continue;
    if (++failures <= 10) ADD_FAILURE() << "x = " << hex(x);
  }
  for (const auto& [y, x] : arc_tangent_arguments(kArguments / 200)) {
    if (same(arc_tangent_by_wide_evaluation(y, x), reference.atan2(y, x))) continue;
    if (++failures <= 10) ADD_FAILURE() << "atan2(" << hex(y) << ", " << hex(x) << ")";
  }
  EXPECT_EQ(failures, 0);
}

}  // namespace
}  // namespace quillmap::geometry

// Writes src/geometry/trigonometry_tables.hpp: the constants of the correctly rounded sine,
// cosine and arc tangent, each computed with MPFR at 400 bits and rounded to nearest (a
// double-double is the nearest double to the value, then the nearest double to what is left).
// Run once by hand; the output is committed, so neither the build nor the tests need MPFR
// for it:
//
//   g++ -std=c++20 -O2 scripts/trigonometry_tables.cpp -lmpfr -lgmp -o /tmp/tables
//   /tmp/tables > src/geometry/trigonometry_tables.hpp
#include <mpfr.h>

#include <cstdint>
#include <cstdio>

namespace {

constexpr mpfr_prec_t kPrecision = 400;

struct Value {
  mpfr_t v;
  Value() { mpfr_init2(v, kPrecision); }
  ~Value() { mpfr_clear(v); }
  Value(const Value&) = delete;
  Value& operator=(const Value&) = delete;
};

// The value as hi + lo, both written as hexadecimal literals.
void print_pair(const mpfr_t value) {
  Value rest;
  const double hi = mpfr_get_d(value, MPFR_RNDN);
  mpfr_sub_d(rest.v, value, hi, MPFR_RNDN);
  const double lo = mpfr_get_d(rest.v, MPFR_RNDN);
  std::printf("{%a, %a}", hi, lo);
}

// The leading `bits` bits of the value, rounded toward zero: a part whose products with small
// integers are exact.
double leading_bits(const mpfr_t value, int bits) {
  mpfr_t rounded;
  mpfr_init2(rounded, bits);
  mpfr_set(rounded, value, MPFR_RNDZ);
  const double result = mpfr_get_d(rounded, MPFR_RNDN);
  mpfr_clear(rounded);
  return result;
}

}  // namespace

int main() {
  Value pi, half_pi, x, s, c;
  mpfr_const_pi(pi.v, MPFR_RNDN);
  mpfr_div_2ui(half_pi.v, pi.v, 1, MPFR_RNDN);

  std::printf(
      "// The constants of the correctly rounded sine, cosine and arc tangent. Written by\n"
      "// scripts/trigonometry_tables.cpp with MPFR at %d bits; do not edit by hand.\n"
      "// A pair {hi, lo} is the nearest double to the value and the nearest double to the rest.\n"
      "// clang-format off: laid out as the script writes it\n"
      "#pragma once\n\n"
      "#include <cstdint>\n\n"
      "namespace quillmap::geometry::tables {\n\n"
      "struct Pair {\n  double hi, lo;\n};\n\n",
      static_cast<int>(kPrecision));

  std::printf("inline constexpr Pair kPi = ");
  print_pair(pi.v);
  std::printf(";\ninline constexpr Pair kHalfPi = ");
  print_pair(half_pi.v);
  {
    Value three_quarters;
    mpfr_mul_ui(three_quarters.v, pi.v, 3, MPFR_RNDN);
    mpfr_div_2ui(three_quarters.v, three_quarters.v, 2, MPFR_RNDN);
    std::printf(";\ninline constexpr Pair kThreeQuarterPi = ");
    print_pair(three_quarters.v);
  }
  std::printf(";\n\n");

  // pi/2 in four parts: three of 33 bits, so that k times each is exact for |k| < 2^20, and
  // the rest rounded to a double.
  std::printf(
      "// pi/2 = kHalfPiParts[0] + ... + kHalfPiParts[3] within 2^-150: the first three parts\n"
      "// have 33 significant bits each, so their products with an integer below 2^20 are exact.\n"
      "inline constexpr double kHalfPiParts[4] = {");
  Value rest;
  mpfr_set(rest.v, half_pi.v, MPFR_RNDN);
  for (int part = 0; part < 4; ++part) {
    const double d = part < 3 ? leading_bits(rest.v, 33) : mpfr_get_d(rest.v, MPFR_RNDN);
    mpfr_sub_d(rest.v, rest.v, d, MPFR_RNDN);
    std::printf("%a%s", d, part < 3 ? ", " : "};\n\n");
  }

  // Bits of 2/pi: word w holds the bits of weight 2^-(32w+1) ... 2^-(32w+32).
  constexpr int kWords = 40;
  std::printf(
      "// The bits of 2/pi after the binary point, 32 to a word, most significant first:\n"
      "// word w holds the bits of weight 2^-(32w + 1) to 2^-(32w + 32).\n"
      "inline constexpr std::uint32_t kTwoOverPiBits[%d] = {",
      kWords);
  Value two_over_pi;
  mpfr_set_prec(two_over_pi.v, 2000);
  {
    mpfr_t wide_pi;
    mpfr_init2(wide_pi, 2000);
    mpfr_const_pi(wide_pi, MPFR_RNDN);
    mpfr_ui_div(two_over_pi.v, 2, wide_pi, MPFR_RNDN);
    mpfr_clear(wide_pi);
  }
  for (int w = 0; w < kWords; ++w) {
    mpfr_mul_2ui(two_over_pi.v, two_over_pi.v, 32, MPFR_RNDN);
    const unsigned long word = mpfr_get_ui(two_over_pi.v, MPFR_RNDZ);
    mpfr_sub_ui(two_over_pi.v, two_over_pi.v, word, MPFR_RNDN);
    std::printf("%s0x%08lxu", w % 6 == 0 ? "\n    " : " ", word);
    if (w + 1 < kWords) std::printf(",");
  }
  std::printf("};\n\n");

  constexpr int kSineCosineEntries = 52;
  std::printf(
      "// sin(i/64) and cos(i/64) for i = 0 ... %d.\n"
      "struct SineCosinePair {\n  Pair sin, cos;\n};\n"
      "inline constexpr SineCosinePair kSineCosineOfSixtyFourths[%d] = {\n",
      kSineCosineEntries - 1, kSineCosineEntries);
  for (int i = 0; i < kSineCosineEntries; ++i) {
    mpfr_set_ui(x.v, static_cast<unsigned long>(i), MPFR_RNDN);
    mpfr_div_ui(x.v, x.v, 64, MPFR_RNDN);
    mpfr_sin_cos(s.v, c.v, x.v, MPFR_RNDN);
    std::printf("    {");
    print_pair(s.v);
    std::printf(", ");
    print_pair(c.v);
    std::printf("},\n");
  }
  std::printf("};\n\n");

  constexpr int kArcTangentEntries = 65;
  std::printf(
      "// atan(i/64) for i = 0 ... %d.\ninline constexpr Pair kArcTangentOfSixtyFourths[%d] = {\n",
      kArcTangentEntries - 1, kArcTangentEntries);
  for (int i = 0; i < kArcTangentEntries; ++i) {
    mpfr_set_ui(x.v, static_cast<unsigned long>(i), MPFR_RNDN);
    mpfr_div_ui(x.v, x.v, 64, MPFR_RNDN);
    mpfr_atan(s.v, x.v, MPFR_RNDN);
    std::printf("    ");
    print_pair(s.v);
    std::printf(",\n");
  }
  std::printf("};\n\n");

  // Reciprocals the polynomials need to more than a double's precision.
  const unsigned long reciprocals[] = {3, 5, 6, 24, 120};
  for (unsigned long n : reciprocals) {
    mpfr_set_ui(x.v, 1, MPFR_RNDN);
    mpfr_div_ui(x.v, x.v, n, MPFR_RNDN);
    std::printf("inline constexpr Pair kOneOver%lu = ", n);
    print_pair(x.v);
    std::printf(";\n");
  }
  std::printf("\n}  // namespace quillmap::geometry::tables\n");
  return 0;
}

// The fewest significant decimal digits that read back to a double and, of those, the ones
// nearest it, with a tie going to the even digit: the digits of the C++ library's to_chars
// without a precision. Found as the Ryū algorithm finds them: the bounds of the double's rounding
// interval scaled by a power of ten in 128-bit products, then digits taken off while the bounds
// still differ. The powers of five it scales by are worked out exactly the first time each is
// needed on each thread. Header-only, so that the WebAssembly build's to_chars for doubles
// (char_conversion.hpp) and a native check against the C++ library share it.
#pragma once

#include <charconv>
#include <cstdint>
#include <cstring>
#include <system_error>

namespace quillmap::shortest_digits {

__extension__ typedef unsigned __int128 Uint128;

// A decimal significand and the power of ten it is scaled by.
struct Decimal {
  std::uint64_t digits;
  int exponent;
};

namespace detail {

constexpr int kMantissaBits = 52;
constexpr int kExponentBias = 1023;
constexpr int kPowerBitCount = 125;
constexpr int kPowerTableSize = 326;
constexpr int kInversePowerTableSize = 342;

// ceil(log2(5^e)) for 0 < e <= 3528, and 1 for e = 0.
inline int pow5_bits(int e) {
  return static_cast<int>((static_cast<std::uint32_t>(e) * 1217359) >> 19) + 1;
}
// floor(log10(2^e)) for 0 <= e <= 1650.
inline int log10_pow2(int e) {
  return static_cast<int>((static_cast<std::uint32_t>(e) * 78913) >> 18);
}
// floor(log10(5^e)) for 0 <= e <= 2620.
inline int log10_pow5(int e) {
  return static_cast<int>((static_cast<std::uint32_t>(e) * 732923) >> 20);
}

inline int pow5_factor(std::uint64_t value) {
  int count = 0;
  while (value % 5 == 0) {
    value /= 5;
    ++count;
  }
  return count;
}
inline bool multiple_of_pow5(std::uint64_t value, int p) {
  return pow5_factor(value) >= p;
}
inline bool multiple_of_pow2(std::uint64_t value, int p) {
  return (value & ((std::uint64_t{1} << p) - 1)) == 0;
}

// An unsigned integer of up to 896 bits, little-endian in 32-bit limbs: enough for 5^341 and
// twice it.
struct BigNumber {
  static constexpr int kLimbs = 28;
  std::uint32_t limb[kLimbs] = {};

  int bit_length() const {
    for (int i = kLimbs - 1; i >= 0; --i) {
      if (limb[i] != 0) return 32 * i + 32 - __builtin_clz(limb[i]);
    }
    return 0;
  }
  bool bit(int n) const { return ((limb[n / 32] >> (n % 32)) & 1) != 0; }
  void multiply_by_5() {
    std::uint64_t carry = 0;
    for (std::uint32_t& l : limb) {
      const std::uint64_t product = std::uint64_t{l} * 5 + carry;
      l = static_cast<std::uint32_t>(product);
      carry = product >> 32;
    }
  }
  void double_it() {
    std::uint32_t carry = 0;
    for (std::uint32_t& l : limb) {
      const std::uint32_t next = l >> 31;
      l = (l << 1) | carry;
      carry = next;
    }
  }
  bool at_least(const BigNumber& other) const {
    for (int i = kLimbs - 1; i >= 0; --i) {
      if (limb[i] != other.limb[i]) return limb[i] > other.limb[i];
    }
    return true;
  }
  void subtract(const BigNumber& other) {
    std::int64_t borrow = 0;
    for (int i = 0; i < kLimbs; ++i) {
      const std::int64_t difference = std::int64_t{limb[i]} - other.limb[i] - borrow;
      borrow = difference < 0 ? 1 : 0;
      limb[i] = static_cast<std::uint32_t>(difference + (borrow << 32));
    }
  }
};

inline BigNumber power_of_5(int e) {
  BigNumber power;
  power.limb[0] = 1;
  for (int i = 0; i < e; ++i) power.multiply_by_5();
  return power;
}

// 5^i in its top 125 bits: floor(5^i * 2^(125 - bits of 5^i)).
inline Uint128 compute_pow5(int i) {
  const BigNumber power = power_of_5(i);
  const int length = power.bit_length();
  Uint128 top = 0;
  for (int b = length - 1; b >= 0 && b >= length - kPowerBitCount; --b) {
    top = (top << 1) | (power.bit(b) ? 1 : 0);
  }
  if (length < kPowerBitCount) top <<= kPowerBitCount - length;
  return top;
}

// floor(2^(bits of 5^q - 1 + 125) / 5^q) + 1, by long division.
inline Uint128 compute_inverse_pow5(int q) {
  if (q == 0) return (Uint128{1} << kPowerBitCount) + 1;
  const BigNumber power = power_of_5(q);
  BigNumber remainder;
  const int top = power.bit_length() - 1;
  remainder.limb[top / 32] = std::uint32_t{1} << (top % 32);
  Uint128 quotient = 0;
  for (int step = 0; step < kPowerBitCount; ++step) {
    remainder.double_it();
    quotient <<= 1;
    if (remainder.at_least(power)) {
      remainder.subtract(power);
      quotient |= 1;
    }
  }
  return quotient + 1;
}

// Each thread fills tables of its own, so that threads writing numbers at once never touch
// one another's; every entry is the same exact value whichever thread works it out.
inline Uint128 pow5(int i) {
  thread_local Uint128 table[kPowerTableSize];
  if (table[i] == 0) table[i] = compute_pow5(i);
  return table[i];
}

inline Uint128 inverse_pow5(int q) {
  thread_local Uint128 table[kInversePowerTableSize];
  if (table[q] == 0) table[q] = compute_inverse_pow5(q);
  return table[q];
}

// (m * factor) >> j, for j >= 64 and a factor below 2^126.
inline std::uint64_t multiply_shift(std::uint64_t m, Uint128 factor, int j) {
  const Uint128 low = Uint128{m} * static_cast<std::uint64_t>(factor);
  const Uint128 high = Uint128{m} * static_cast<std::uint64_t>(factor >> 64);
  return static_cast<std::uint64_t>(((low >> 64) + high) >> (j - 64));
}

}  // namespace detail

// The shortest decimal that reads back to the positive finite double with these fields of
// its representation.
inline Decimal shortest(std::uint64_t ieee_mantissa, int ieee_exponent) {
  using namespace detail;
  int e2;
  std::uint64_t m2;
  if (ieee_exponent == 0) {
    e2 = 1 - kExponentBias - kMantissaBits - 2;
    m2 = ieee_mantissa;
  } else {
    e2 = ieee_exponent - kExponentBias - kMantissaBits - 2;
    m2 = (std::uint64_t{1} << kMantissaBits) | ieee_mantissa;
  }
  // A text exactly halfway to a neighbouring double reads back to the one with the even
  // significand.
  const bool accept_bounds = (m2 & 1) == 0;

  // The value and the bounds of its rounding interval, four times over so that they are
  // whole: mv, mv + 2 and mv - 1 - mm_shift. Below a power of two the next double down is
  // nearer, so the lower bound is too.
  const std::uint64_t mv = 4 * m2;
  const std::uint64_t mm_shift = (ieee_mantissa != 0 || ieee_exponent <= 1) ? 1 : 0;

  std::uint64_t vr, vp, vm;
  int e10;
  bool vm_trailing_zeros = false;
  bool vr_trailing_zeros = false;
  if (e2 >= 0) {
    const int q = log10_pow2(e2) - (e2 > 3 ? 1 : 0);
    e10 = q;
    const int k = kPowerBitCount + pow5_bits(q) - 1;
    const int i = -e2 + q + k;
    const Uint128 factor = inverse_pow5(q);
    vr = multiply_shift(mv, factor, i);
    vp = multiply_shift(mv + 2, factor, i);
    vm = multiply_shift(mv - 1 - mm_shift, factor, i);
    if (q <= 21) {
      // At most one of the three is a multiple of 5.
      if (mv % 5 == 0) {
        vr_trailing_zeros = multiple_of_pow5(mv, q);
      } else if (accept_bounds) {
        vm_trailing_zeros = multiple_of_pow5(mv - 1 - mm_shift, q);
      } else {
        vp -= multiple_of_pow5(mv + 2, q) ? 1 : 0;
      }
    }
  } else {
    const int q = log10_pow5(-e2) - (-e2 > 1 ? 1 : 0);
    e10 = q + e2;
    const int i = -e2 - q;
    const int k = pow5_bits(i) - kPowerBitCount;
    const int j = q - k;
    const Uint128 factor = pow5(i);
    vr = multiply_shift(mv, factor, j);
    vp = multiply_shift(mv + 2, factor, j);
    vm = multiply_shift(mv - 1 - mm_shift, factor, j);
    if (q <= 1) {
      // mv has two trailing zero bits, mv + 2 one, and mv - 1 - mm_shift one if mm_shift is 1.
      vr_trailing_zeros = true;
      if (accept_bounds) {
        vm_trailing_zeros = mm_shift == 1;
      } else {
        --vp;
      }
    } else if (q < 63) {
      vr_trailing_zeros = multiple_of_pow2(mv, q);
    }
  }

  // Take digits off while the bounds still differ in what is left.
  int removed = 0;
  std::uint64_t last_removed_digit = 0;
  std::uint64_t output;
  if (vm_trailing_zeros || vr_trailing_zeros) {
    // The rare case: an exact bound or an exact tie must be told apart.
    while (vp / 10 > vm / 10) {
      vm_trailing_zeros &= vm % 10 == 0;
      vr_trailing_zeros &= last_removed_digit == 0;
      last_removed_digit = vr % 10;
      vr /= 10;
      vp /= 10;
      vm /= 10;
      ++removed;
    }
    if (vm_trailing_zeros) {
      while (vm % 10 == 0) {
        vr_trailing_zeros &= last_removed_digit == 0;
        last_removed_digit = vr % 10;
        vr /= 10;
        vp /= 10;
        vm /= 10;
        ++removed;
      }
    }
    // An exact ...50...0 rounds to even.
    if (vr_trailing_zeros && last_removed_digit == 5 && vr % 2 == 0) last_removed_digit = 4;
    output =
        vr +
        (((vr == vm && (!accept_bounds || !vm_trailing_zeros)) || last_removed_digit >= 5) ? 1 : 0);
  } else {
    bool round_up = false;
    if (vp / 100 > vm / 100) {
      round_up = vr % 100 >= 50;
      vr /= 100;
      vp /= 100;
      vm /= 100;
      removed += 2;
    }
    while (vp / 10 > vm / 10) {
      round_up = vr % 10 >= 5;
      vr /= 10;
      vp /= 10;
      vm /= 10;
      ++removed;
    }
    output = vr + ((vr == vm || round_up) ? 1 : 0);
  }
  return Decimal{output, e10 + removed};
}

// The double in the scientific form of the C++ library's to_chars without a precision:
// "d.ddde+XX", the exponent of at least two digits, and "inf" and "nan" with their signs.
inline std::to_chars_result write_scientific(char* first, char* last, double value) {
  std::uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  const bool negative = (bits >> 63) != 0;
  const int ieee_exponent = static_cast<int>((bits >> 52) & 0x7ff);
  const std::uint64_t ieee_mantissa = bits & ((std::uint64_t{1} << 52) - 1);
  char text[32];
  char* out = text;
  if (negative) *out++ = '-';
  if (ieee_exponent == 0x7ff) {
    const char* word = ieee_mantissa != 0 ? "nan" : "inf";
    std::memcpy(out, word, 3);
    out += 3;
  } else {
    Decimal decimal{0, 0};
    if (ieee_exponent != 0 || ieee_mantissa != 0) decimal = shortest(ieee_mantissa, ieee_exponent);
    char digits[20];
    int count = 0;
    for (std::uint64_t d = decimal.digits; count == 0 || d != 0; d /= 10) {
      digits[count++] = static_cast<char>('0' + d % 10);
    }
    *out++ = digits[count - 1];
    if (count > 1) {
      *out++ = '.';
      for (int i = count - 2; i >= 0; --i) *out++ = digits[i];
    }
    int exponent = decimal.exponent + count - 1;
    *out++ = 'e';
    *out++ = exponent < 0 ? '-' : '+';
    if (exponent < 0) exponent = -exponent;
    if (exponent >= 100) *out++ = static_cast<char>('0' + exponent / 100);
    *out++ = static_cast<char>('0' + exponent / 10 % 10);
    *out++ = static_cast<char>('0' + exponent % 10);
  }
  const auto size = static_cast<std::size_t>(out - text);
  if (size > static_cast<std::size_t>(last - first)) return {last, std::errc::value_too_large};
  std::memcpy(first, text, size);
  return {first + size, std::errc{}};
}

}  // namespace quillmap::shortest_digits

// How the canvas's lists store their numbers: each in the fewest of four fixed widths that
// give it back bit for bit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "geometry/bit_cast.hpp"

namespace quillmap::diagram::packing {

// Two bits of a record's mask for each number. The widths are fixed, so a number is written
// and read as one 8-byte word whatever its kind, and only then does its kind say how much of
// the word it takes.
enum NumberCode : unsigned {
  kZero = 0,    // positive zero, no bytes
  kWhole = 1,   // a whole number from -32768 to 32767 other than zero, two bytes
  kFloat = 2,   // a float that holds exactly this double, four bytes
  kDouble = 3,  // all eight bytes
};
inline constexpr std::size_t kStoredBytes[4] = {0, 2, 4, 8};

// The most bytes `count` numbers and their mask take, and the word that writing and reading
// them a word at a time may reach beyond their last byte.
constexpr std::size_t most_bytes(std::size_t count) {
  return (2 * count + 7) / 8 + 8 * count;
}
inline constexpr std::size_t kWordBeyond = 8;

struct Packed {
  unsigned code;
  std::uint64_t word;  // the stored bytes at its low end
};

// A float holds a double exactly when the double's exponent is that of a normal float and the
// 29 low bits of its significand, which a float lacks, are all zero.
inline Packed packed(double value) {
  constexpr std::uint64_t kBitsAFloatLacks = (std::uint64_t{1} << 29) - 1;
  constexpr std::uint64_t kLeastFloatExponent = 1023 - 126;
  constexpr std::uint64_t kFloatExponentSpan = 127 + 126;

  const auto bits = geometry::bit_cast<std::uint64_t>(value);
  // The conversion runs only in range (NaN fails the comparison). -0.0 converts to 0, and 0 is
  // left out of the whole numbers, so it keeps its sign as a double.
  const bool in_range = value >= -32768.0 && value <= 32767.0;
  const auto whole = static_cast<std::int32_t>(in_range ? value : 0.0);
  const bool is_whole = in_range && whole != 0 && static_cast<double>(whole) == value;
  const std::uint64_t exponent = (bits >> 52) & 0x7ff;
  const bool is_float =
      (bits & kBitsAFloatLacks) == 0 && exponent - kLeastFloatExponent <= kFloatExponentSpan;
  const std::uint64_t float_bits = ((bits >> 32) & 0x80000000u) |
                                   (((exponent - 1023 + 127) << 23) & 0x7f800000u) |
                                   ((bits >> 29) & 0x7fffffu);
  const unsigned code = bits == 0 ? kZero : is_whole ? kWhole : is_float ? kFloat : kDouble;
  const std::uint64_t word = code == kWhole   ? static_cast<std::uint16_t>(whole)
                             : code == kFloat ? float_bits
                                              : bits;
  return {code, word};
}

inline double unpacked(std::uint64_t word, unsigned code) {
  switch (code) {
    case kZero:
      return 0.0;
    case kWhole:
      return static_cast<double>(static_cast<std::int16_t>(static_cast<std::uint16_t>(word)));
    case kFloat:
      return static_cast<double>(geometry::bit_cast<float>(static_cast<std::uint32_t>(word)));
    default:
      return geometry::bit_cast<double>(word);
  }
}

// The mask of `count` numbers (two bits each, the first number in the lowest bits), then the
// numbers. Each number is written as a whole word of which only its own bytes count: the next
// number or record writes over the rest, and the buffer must have kWordBeyond bytes of room
// past the numbers.
template <std::size_t count>
inline std::byte* put_numbers(std::byte* out, const double (&numbers)[count]) {
  constexpr std::size_t kMaskBytes = (2 * count + 7) / 8;
  std::byte* const mask = out;
  out += kMaskBytes;
  unsigned bits = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const Packed p = packed(numbers[i]);
    bits |= p.code << (2 * i);
    std::memcpy(out, &p.word, sizeof p.word);
    out += kStoredBytes[p.code];
  }
  for (std::size_t i = 0; i < kMaskBytes; ++i) mask[i] = static_cast<std::byte>(bits >> (8 * i));
  return out;
}

// Reads a whole word for each number too, which may reach up to kWordBeyond bytes past the
// numbers; those bytes must have been written or zeroed.
template <std::size_t count>
inline void get_numbers(const std::byte*& in, double (&numbers)[count]) {
  constexpr std::size_t kMaskBytes = (2 * count + 7) / 8;
  unsigned bits = 0;
  for (std::size_t i = 0; i < kMaskBytes; ++i) bits |= static_cast<unsigned>(in[i]) << (8 * i);
  in += kMaskBytes;
  for (std::size_t i = 0; i < count; ++i) {
    const unsigned code = (bits >> (2 * i)) & 3u;
    std::uint64_t word;
    std::memcpy(&word, in, sizeof word);
    numbers[i] = unpacked(word, code);
    in += kStoredBytes[code];
  }
}

// Seven bits a byte, low groups first; a set top bit means another byte follows.
inline std::byte* put_varint(std::byte* out, std::uint64_t value) {
  while (value >= 0x80) {
    *out++ = static_cast<std::byte>((value & 0x7f) | 0x80);
    value >>= 7;
  }
  *out++ = static_cast<std::byte>(value);
  return out;
}
inline constexpr std::size_t kMostVarintBytes = 10;

inline std::uint64_t get_varint(const std::byte*& in) {
  std::uint64_t value = 0;
  unsigned shift = 0;
  for (;;) {
    const auto byte = static_cast<std::uint64_t>(*in++);
    value |= (byte & 0x7f) << shift;
    if (byte < 0x80) return value;
    shift += 7;
  }
}

// Small magnitudes of either sign to small unsigned numbers: 0, -1, 1, -2, ... to 0, 1, 2, 3.
inline std::uint64_t zigzag(std::uint64_t twos_complement) {
  return (twos_complement << 1) ^ (0 - (twos_complement >> 63));
}
inline std::uint64_t unzigzag(std::uint64_t value) {
  return (value >> 1) ^ (0 - (value & 1));
}

}  // namespace quillmap::diagram::packing

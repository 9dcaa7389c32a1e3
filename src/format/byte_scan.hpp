// Finding the end of a run of string bytes in the buffered input a block of bytes at a time:
// sixteen with SSE2, eight in a 64-bit word elsewhere (WebAssembly, other processors), one
// at a time for the last bytes of the buffer. A block is only read when it lies wholly
// before the end, so no form reads a byte past the bytes it is given.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quillmap::format {

// The bytes from `first` up to but not including `last`, but the quote and the backslash.
constexpr std::array<bool, 256> bytes_but_quote_and_backslash(int first, int last) {
  std::array<bool, 256> table{};
  for (int byte = first; byte < last; ++byte) table[static_cast<std::size_t>(byte)] = true;
  table['"'] = false;
  table['\\'] = false;
  return table;
}

// Bytes that a plainly written string holds as they are: printable ASCII but the quote and
// the backslash.
inline constexpr std::array<bool, 256> kPlainAscii = bytes_but_quote_and_backslash(0x20, 0x7f);

// The word forms' constants, and the eight bytes at p as a word, the first the lowest.
inline constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
inline constexpr std::uint64_t kHighs = kOnes * 0x80;
inline std::uint64_t load_word(const char* p) {
  std::uint64_t word;
  std::memcpy(&word, p, sizeof word);
  return word;
}

// Each of these gives the first byte in [p, end) that kPlainAscii leaves out, or end.

inline const char* plain_ascii_end_bytewise(const char* p, const char* const end) {
  while (p != end && kPlainAscii[static_cast<unsigned char>(*p)]) ++p;
  return p;
}

// Each byte's high bit tells whether it stops the run: a quote or a backslash gives a
// difference byte of 0, which one less turns to 0xFF; a control byte is below 0x20, so
// 0x20 less wraps it; 0x7F and above have the high bit set themselves or once one is added. A
// borrow or carry between bytes only starts at a byte that stops the run, so the lowest flagged
// byte is exact; bytes above it may be flagged falsely, which is why only the lowest is used. (A
// quote's or backslash's difference also gets the high bit from any byte of 0x80 and above, which
// stops the run anyway.) Little-endian only: elsewhere the lowest byte of the word is not the
// first.
inline const char* plain_ascii_end_by_words(const char* p, const char* const end) {
  if constexpr (std::endian::native == std::endian::little) {
    constexpr std::uint64_t ones = kOnes;
    while (end - p >= 8) {
      const std::uint64_t word = load_word(p);
      const std::uint64_t stops =
          (((word ^ (ones * '"')) - ones) | ((word ^ (ones * '\\')) - ones) | (word - ones * 0x20) |
           word | (word + ones)) &
          kHighs;
      if (stops != 0) return p + (std::countr_zero(stops) >> 3);
      p += 8;
    }
  }
  return plain_ascii_end_bytewise(p, end);
}

#if defined(__SSE2__)
// One added to each byte (wrapping) takes 0x7F and above to the negative bytes and the
// control bytes below 0x21, so one signed comparison finds all of them.
inline const char* plain_ascii_end_by_blocks(const char* p, const char* const end) {
  const __m128i quote = _mm_set1_epi8('"');
  const __m128i backslash = _mm_set1_epi8('\\');
  const __m128i one = _mm_set1_epi8(1);
  const __m128i above_space = _mm_set1_epi8(0x21);
  while (end - p >= 16) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i stops =
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(block, quote), _mm_cmpeq_epi8(block, backslash)),
                     _mm_cmpgt_epi8(above_space, _mm_add_epi8(block, one)));
    const auto mask = static_cast<unsigned>(_mm_movemask_epi8(stops));
    if (mask != 0) return p + std::countr_zero(mask);
    p += 16;
  }
  return plain_ascii_end_by_words(p, end);
}
#endif

inline const char* plain_ascii_end(const char* p, const char* const end) {
#if defined(__SSE2__)
  return plain_ascii_end_by_blocks(p, end);
#else
  return plain_ascii_end_by_words(p, end);
#endif
}

// Bytes that a string takes as they are: everything but the control bytes, the quote and
// the backslash.
inline constexpr std::array<bool, 256> kStringByte = bytes_but_quote_and_backslash(0x20, 256);

// Each of these gives the first byte in [p, end) that kStringByte leaves out, or end, and
// sets bits of high_bits (never clears them) when a byte of the run is 0x80 or above, which
// tells that the run needs the UTF-8 test.

inline const char* string_run_end_bytewise(const char* p, const char* const end,
                                           std::uint64_t& high_bits) {
  while (p != end && kStringByte[static_cast<unsigned char>(*p)]) {
    high_bits |= static_cast<unsigned char>(*p) & 0x80U;
    ++p;
  }
  return p;
}

// As in plain_ascii_end_by_words, but the high bytes belong to the run: in each of the three
// tests a false hit can only follow a true one, so the lowest hit is the first byte that
// ends the run.
inline const char* string_run_end_by_words(const char* p, const char* const end,
                                           std::uint64_t& high_bits) {
  if constexpr (std::endian::native == std::endian::little) {
    constexpr std::uint64_t ones = kOnes;
    constexpr std::uint64_t highs = kHighs;
    while (end - p >= 8) {
      const std::uint64_t word = load_word(p);
      const std::uint64_t quote = word ^ (ones * '"');
      const std::uint64_t backslash = word ^ (ones * '\\');
      const std::uint64_t stops = (((quote - ones) & ~quote) | ((backslash - ones) & ~backslash) |
                                   ((word - ones * 0x20) & ~word)) &
                                  highs;
      if (stops != 0) {
        const int run_bytes = std::countr_zero(stops) >> 3;
        if (run_bytes != 0) high_bits |= (word << (64 - 8 * run_bytes)) & highs;
        return p + run_bytes;
      }
      high_bits |= word & highs;
      p += 8;
    }
  }
  return string_run_end_bytewise(p, end, high_bits);
}

#if defined(__SSE2__)
// A control byte is one that the unsigned minimum with 0x1F leaves as it is.
inline const char* string_run_end_by_blocks(const char* p, const char* const end,
                                            std::uint64_t& high_bits) {
  const __m128i quote = _mm_set1_epi8('"');
  const __m128i backslash = _mm_set1_epi8('\\');
  const __m128i last_control = _mm_set1_epi8(0x1f);
  while (end - p >= 16) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i stops =
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(block, quote), _mm_cmpeq_epi8(block, backslash)),
                     _mm_cmpeq_epi8(_mm_min_epu8(block, last_control), block));
    const auto mask = static_cast<unsigned>(_mm_movemask_epi8(stops));
    const auto high = static_cast<unsigned>(_mm_movemask_epi8(block));
    if (mask != 0) {
      // The bits below the lowest set bit of mask.
      high_bits |= high & (mask ^ (mask - 1)) & ~mask;
      return p + std::countr_zero(mask);
    }
    high_bits |= high;
    p += 16;
  }
  return string_run_end_by_words(p, end, high_bits);
}
#endif

// Always inlined into the reader's string loops, which call it for every run.
[[gnu::always_inline]] inline const char* string_run_end(const char* p, const char* const end,
                                                         std::uint64_t& high_bits) {
#if defined(__SSE2__)
  return string_run_end_by_blocks(p, end, high_bits);
#else
  return string_run_end_by_words(p, end, high_bits);
#endif
}

}  // namespace quillmap::format

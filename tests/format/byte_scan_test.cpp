// The block scans, each form against the byte-by-byte rule: for plain ASCII the first byte
// that is a quote, a backslash, a control byte or above 0x7E; for a string's run the first
// quote, backslash or control byte, and whether a byte of the run is above 0x7F. Nothing
// may be read past the bytes given: each buffer is a vector of exactly its size, which the
// sanitizer build watches.
#include "format/byte_scan.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace quillmap::format {
namespace {

struct Form {
  std::string_view name;
  const char* (*end_of)(const char*, const char*);
};

const Form kForms[] = {
    {"bytewise", plain_ascii_end_bytewise},
    {"words", plain_ascii_end_by_words},
#if defined(__SSE2__)
    {"blocks", plain_ascii_end_by_blocks},
#endif
    {"chosen", plain_ascii_end},
};

// Plain bytes, the ones next to the stopping ones among them.
constexpr std::string_view kPlain = " !#[]~a}0";

std::vector<char> plain_bytes(std::size_t size) {
  std::vector<char> bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = kPlain[i % kPlain.size()];
  return bytes;
}

TEST(PlainAsciiEnd, StopsAtTheFirstStoppingByteOfEveryKindAtEveryPlace) {
  struct Stop {
    std::string_view kind;
    unsigned char byte;
  };
  const Stop stops[] = {
      {"quote", '"'},       {"backslash", '\\'},      {"NUL", 0x00},    {"tab", '\t'},
      {"line feed", '\n'},  {"unit separator", 0x1f}, {"delete", 0x7f}, {"0x80", 0x80},
      {"UTF-8 lead", 0xc3}, {"0xFF", 0xff},
  };
  for (const Stop& stop : stops) {
    for (std::size_t size = 1; size <= 40; ++size) {
      for (std::size_t at = 0; at < size; ++at) {
        std::vector<char> bytes = plain_bytes(size);
        bytes[at] = static_cast<char>(stop.byte);
        // Whatever follows the first stop must not matter, stopping bytes included.
        for (std::size_t i = at + 1; i < size; ++i) bytes[i] = static_cast<char>(i * 37 % 256);
        const char* const begin = bytes.data();
        for (const Form& form : kForms) {
          EXPECT_EQ(form.end_of(begin, begin + size) - begin, static_cast<std::ptrdiff_t>(at))
              << form.name << ": " << stop.kind << " at " << at << " of " << size;
        }
      }
    }
  }
}

TEST(PlainAsciiEnd, RunsToTheEndOfPlainBytesFromAnyStart) {
  for (std::size_t size = 0; size <= 40; ++size) {
    const std::vector<char> bytes = plain_bytes(size);
    const char* const begin = bytes.data();
    const char* const end = begin + size;
    for (std::size_t start = 0; start <= size && start < 9; ++start) {
      for (const Form& form : kForms) {
        EXPECT_EQ(form.end_of(begin + start, end), end)
            << form.name << ": from " << start << " of " << size;
      }
    }
  }
}

// Every byte value, in the first block and in a later one, and as the last byte.
TEST(PlainAsciiEnd, TellsEveryByteValueAsPlainOrNot) {
  constexpr std::size_t size = 40;
  for (int value = 0; value < 256; ++value) {
    const bool plain = value >= 0x20 && value <= 0x7e && value != '"' && value != '\\';
    for (const std::size_t at : {std::size_t{3}, std::size_t{21}, size - 1}) {
      std::vector<char> bytes = plain_bytes(size);
      bytes[at] = static_cast<char>(value);
      const char* const begin = bytes.data();
      for (const Form& form : kForms) {
        EXPECT_EQ(form.end_of(begin, begin + size) - begin,
                  static_cast<std::ptrdiff_t>(plain ? size : at))
            << form.name << ": byte " << value << " at " << at;
      }
    }
  }
}

struct StringForm {
  std::string_view name;
  const char* (*end_of)(const char*, const char*, std::uint64_t&);
};

const StringForm kStringForms[] = {
    {"bytewise", string_run_end_bytewise},
    {"words", string_run_end_by_words},
#if defined(__SSE2__)
    {"blocks", string_run_end_by_blocks},
#endif
    {"chosen", string_run_end},
};

// The run before the stop is plain ASCII, or has a high byte right before the stop; the
// high bytes after the stop must not count.
TEST(StringRunEnd, StopsAtTheFirstQuoteBackslashOrControlByteAtEveryPlace) {
  struct Stop {
    std::string_view kind;
    unsigned char byte;
  };
  const Stop stops[] = {
      {"quote", '"'}, {"backslash", '\\'}, {"NUL", 0x00},
      {"tab", '\t'},  {"line feed", '\n'}, {"unit separator", 0x1f},
  };
  for (const Stop& stop : stops) {
    for (std::size_t size = 1; size <= 40; ++size) {
      for (std::size_t at = 0; at < size; ++at) {
        for (const bool high_before : {false, true}) {
          if (high_before && at == 0) continue;
          std::vector<char> bytes = plain_bytes(size);
          if (high_before) bytes[at - 1] = static_cast<char>(0xc3);
          bytes[at] = static_cast<char>(stop.byte);
          for (std::size_t i = at + 1; i < size; ++i) bytes[i] = static_cast<char>(0x80 + i % 5);
          const char* const begin = bytes.data();
          for (const StringForm& form : kStringForms) {
            std::uint64_t high_bits = 0;
            EXPECT_EQ(form.end_of(begin, begin + size, high_bits) - begin,
                      static_cast<std::ptrdiff_t>(at))
                << form.name << ": " << stop.kind << " at " << at << " of " << size;
            EXPECT_EQ(high_bits != 0, high_before)
                << form.name << ": " << stop.kind << " at " << at << " of " << size;
          }
        }
      }
    }
  }
}

// A run to the end of the bytes, with one high byte or none at each place.
TEST(StringRunEnd, RunsToTheEndOfStringBytesAndTellsAnyHighByte) {
  for (std::size_t size = 0; size <= 40; ++size) {
    for (std::size_t high_at = 0; high_at <= size; ++high_at) {
      std::vector<char> bytes = plain_bytes(size);
      const bool high = high_at != size;
      if (high) bytes[high_at] = static_cast<char>(high_at % 2 == 0 ? 0x80 : 0xff);
      const char* const begin = bytes.data();
      const char* const end = begin + size;
      for (const StringForm& form : kStringForms) {
        std::uint64_t high_bits = 0;
        EXPECT_EQ(form.end_of(begin, end, high_bits), end)
            << form.name << ": high byte at " << high_at << " of " << size;
        EXPECT_EQ(high_bits != 0, high)
            << form.name << ": high byte at " << high_at << " of " << size;
      }
    }
  }
}

TEST(StringRunEnd, TellsEveryByteValueAsInTheRunOrNot) {
  constexpr std::size_t size = 40;
  for (int value = 0; value < 256; ++value) {
    const bool in_run = value >= 0x20 && value != '"' && value != '\\';
    for (const std::size_t at : {std::size_t{3}, std::size_t{21}, size - 1}) {
      std::vector<char> bytes = plain_bytes(size);
      bytes[at] = static_cast<char>(value);
      const char* const begin = bytes.data();
      for (const StringForm& form : kStringForms) {
        std::uint64_t high_bits = 0;
        EXPECT_EQ(form.end_of(begin, begin + size, high_bits) - begin,
                  static_cast<std::ptrdiff_t>(in_run ? size : at))
            << form.name << ": byte " << value << " at " << at;
        EXPECT_EQ(high_bits != 0, in_run && value >= 0x80)
            << form.name << ": byte " << value << " at " << at;
      }
    }
  }
}

}  // namespace
}  // namespace quillmap::format

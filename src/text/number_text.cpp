#include "text/number_text.hpp"

#include <cstdint>
#include <cstring>
#include <string_view>

#include "text/char_conversion.hpp"

namespace quillmap::text {

namespace {

constexpr char kDigitPairs[] =
    "00010203040506070809"
    "10111213141516171819"
    "20212223242526272829"
    "30313233343536373839"
    "40414243444546474849"
    "50515253545556575859"
    "60616263646566676869"
    "70717273747576777879"
    "80818283848586878889"
    "90919293949596979899";

constexpr std::uint64_t kFractionMask = (std::uint64_t{1} << 52) - 1;
constexpr int kExponentBias = 1075;  // value = significand * 2^(biased exponent - 1075)

// A double as its bits hold it: sign, exponent and significand.
struct DoubleFields {
  bool negative;
  int biased_exponent;        // 0 for zero and subnormals, 2047 for NaN and infinities
  std::uint64_t significand;  // with the hidden bit for normal values
};

DoubleFields split(double value) {
  std::uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  DoubleFields fields{(bits >> 63) != 0, static_cast<int>((bits >> 52) & 0x7ff),
                      bits & kFractionMask};
  if (fields.biased_exponent != 0) fields.significand |= std::uint64_t{1} << 52;
  return fields;
}

char* write_text(char* out, const char* text, std::size_t size) {
  std::memcpy(out, text, size);
  return out + size;
}

// NaN carries no sign in the document; the infinities do.
char* write_non_finite(char* out, const DoubleFields& fields) {
  if ((fields.significand & kFractionMask) != 0) return write_text(out, "NaN", 3);
  return fields.negative ? write_text(out, "-inf", 4) : write_text(out, "inf", 3);
}

int digit_count(std::uint64_t value) {
  int count = 1;
  while (value >= 10000) {
    value /= 10000;
    count += 4;
  }
  return count + (value >= 10) + (value >= 100) + (value >= 1000);
}

char* write_pair(char* out, std::uint64_t pair) {
  std::memcpy(out, kDigitPairs + 2 * pair, 2);
  return out + 2;
}

// Fills the digits from the right, two at a time, straight into place. Numbers below
// 10000, which is most of a drawing's, take a short path of their own.
char* write_unsigned(char* out, std::uint64_t value) {
  if (value < 100) {
    if (value < 10) {
      *out = static_cast<char>('0' + value);
      return out + 1;
    }
    return write_pair(out, value);
  }
  if (value < 10000) {
    if (value < 1000) {
      *out++ = static_cast<char>('0' + value / 100);
    } else {
      out = write_pair(out, value / 100);
    }
    return write_pair(out, value % 100);
  }
  char* const end = out + digit_count(value);
  char* p = end;
  while (value >= 100) {
    const auto pair = static_cast<unsigned>(value % 100);
    value /= 100;
    p -= 2;
    std::memcpy(p, kDigitPairs + 2 * pair, 2);
  }
  if (value >= 10) {
    std::memcpy(p - 2, kDigitPairs + 2 * value, 2);
  } else {
    p[-1] = static_cast<char>('0' + value);
  }
  return end;
}

// The double as a whole number, when it is integral and below 2^64.
bool integral_value(const DoubleFields& fields, std::uint64_t& value) {
  if (fields.biased_exponent == 0) {
    if (fields.significand != 0) return false;  // subnormals are never integral
    value = 0;
    return true;
  }
  const int shift = fields.biased_exponent - kExponentBias;
  if (shift >= 0) {
    if (shift > 11) return false;  // 2^64 or more
    value = fields.significand << shift;
    return true;
  }
  if (shift <= -53) return false;  // below 1
  const std::uint64_t fraction = fields.significand & ((std::uint64_t{1} << -shift) - 1);
  if (fraction != 0) return false;
  value = fields.significand >> -shift;
  return true;
}

}  // namespace

char* write_two_decimals_reference(char* out, double value) {
  const DoubleFields fields = split(value);
  if (fields.biased_exponent == 0x7ff) return write_non_finite(out, fields);
  return text::to_chars(out, out + kNumberTextCapacity, value, std::chars_format::fixed, 2).ptr;
}

// The shortest scientific form gives the digits that read back to the same double; only
// the decimal point moves, so 2^64 is written 18446744073709552000, not its exact expansion.
char* write_shortest_reference(char* out, double value) {
  const DoubleFields fields = split(value);
  if (fields.biased_exponent == 0x7ff) return write_non_finite(out, fields);
  char buffer[32];
  const auto result =
      text::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  const std::string_view text(buffer, static_cast<std::size_t>(result.ptr - buffer));
  const std::size_t e = text.find('e');
  std::string_view mantissa = text.substr(0, e);
  if (mantissa.front() == '-') {
    *out++ = '-';
    mantissa.remove_prefix(1);
  }
  char digits[24];
  std::size_t digit_count = 0;
  for (const char c : mantissa) {
    if (c != '.') digits[digit_count++] = c;
  }
  int exponent = 0;
  const char* exponent_text = text.data() + e + 1;
  if (*exponent_text == '+') ++exponent_text;
  text::from_chars(exponent_text, text.data() + text.size(), exponent);

  if (exponent < 0) {
    out = write_text(out, "0.", 2);
    const auto zeros = static_cast<std::size_t>(-exponent - 1);
    std::memset(out, '0', zeros);
    return write_text(out + zeros, digits, digit_count);
  }
  const auto integer_digits = static_cast<std::size_t>(exponent) + 1;
  if (digit_count <= integer_digits) {
    out = write_text(out, digits, digit_count);
    std::memset(out, '0', integer_digits - digit_count);
    return out + (integer_digits - digit_count);
  }
  out = write_text(out, digits, integer_digits);
  *out++ = '.';
  return write_text(out, digits + integer_digits, digit_count - integer_digits);
}

// The value is s * 2^-k with s < 2^53 and k > 0 whenever it has a fraction, so
// s * 100 < 2^60 is exact in 64 bits, and the hundredths are that product shifted right
// by k, rounded on the bits shifted out: the correctly rounded result by construction,
// with no floating-point step that could round twice.
static char* compute_two_decimals(char* out, double value) {
  const DoubleFields fields = split(value);
  if (fields.biased_exponent == 0x7ff) return write_non_finite(out, fields);
  const int shift = fields.biased_exponent == 0 ? -1074 : fields.biased_exponent - kExponentBias;
  if (shift > 11) return write_two_decimals_reference(out, value);  // 2^64 or more
  if (fields.negative) *out++ = '-';
  if (shift >= 0) {
    out = write_unsigned(out, fields.significand << shift);
    return write_text(out, ".00", 3);
  }
  std::uint64_t hundredths = 0;
  const int drop = -shift;
  // Below 2^(drop - 1) the product is under one half of a hundredth.
  if (drop <= 60) {
    const std::uint64_t product = fields.significand * 100;
    hundredths = product >> drop;
    const std::uint64_t rest = product & ((std::uint64_t{1} << drop) - 1);
    const std::uint64_t half = std::uint64_t{1} << (drop - 1);
    if (rest > half || (rest == half && (hundredths & 1) != 0)) ++hundredths;
  }
  out = write_unsigned(out, hundredths / 100);
  *out++ = '.';
  return write_text(out, kDigitPairs + 2 * (hundredths % 100), 2);
}

// Below 2^53 neighbouring doubles are at most 1 apart, so no other decimal text with as
// few digits reads back as an integral value: its own digits are the shortest form.
static char* compute_shortest(char* out, double value) {
  const DoubleFields fields = split(value);
  if (fields.biased_exponent == 0x7ff) return write_non_finite(out, fields);
  std::uint64_t whole;
  if (integral_value(fields, whole) && whole < (std::uint64_t{1} << 53)) {
    if (fields.negative) *out++ = '-';
    return write_unsigned(out, whole);
  }
  return write_shortest_reference(out, value);
}

namespace {

// Texts already written, found again by the bits of their value. A drawing repeats its
// numbers over and over (every outline and arrow head, the coordinates of every row and
// column), so most numbers are copies of a text written before; the copy is the text the
// writer gave for exactly these bits, so nothing can differ. Each thread has its own.
struct RememberedText {
  std::uint64_t bits;
  std::uint8_t size;  // 0: empty
  char text[23];
};

// Only the first 2^8 slots are used at first; whenever the misses outnumber the slots in
// use twice over, four times as many are, up to all 2^14. A small run so touches a page or
// two of each table, and the tens of thousands of distinct numbers of a drawing of a hundred
// thousand states still mostly find room (with 2^12 slots they drove each other out). A
// text left in a slot by the smaller index is still the text of its bits: nothing is emptied.
struct RememberedTexts {
  static constexpr int kFirstBits = 8;
  static constexpr int kMostBits = 14;
  RememberedText slots[std::size_t{1} << kMostBits];
  int bits_added;
  std::size_t misses;

  RememberedText& slot(std::uint64_t bits) {
    return slots[(bits * 0x9e3779b97f4a7c15ULL) >> (64 - kFirstBits - bits_added)];
  }
};

// All zero, so the tables take no room in the executable and no page until one is written.
constinit thread_local RememberedTexts remembered_two_decimals{};
constinit thread_local RememberedTexts remembered_shortest{};

// Kept out of line so that the copy of a remembered text costs no more than the copy.
template <char* (*Compute)(char*, double)>
[[gnu::noinline]] char* write_and_remember(RememberedTexts& texts, RememberedText& slot,
                                           std::uint64_t bits, char* out, double value) {
  char* const end = Compute(out, value);
  const auto size = static_cast<std::size_t>(end - out);
  if (size <= sizeof slot.text) {
    slot.bits = bits;
    slot.size = static_cast<std::uint8_t>(size);
    std::memcpy(slot.text, out, size);
  }
  const int bits_in_use = RememberedTexts::kFirstBits + texts.bits_added;
  if (++texts.misses > (std::size_t{2} << bits_in_use) &&
      bits_in_use < RememberedTexts::kMostBits) {
    texts.bits_added += 2;
    texts.misses = 0;
  }
  return end;
}

template <char* (*Compute)(char*, double)>
char* write_remembered(RememberedTexts& texts, char* out, double value) {
  std::uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  RememberedText& slot = texts.slot(bits);
  if (slot.bits == bits && slot.size != 0) {
    // Copied whole: the caller's buffer has room for the longest number text.
    std::memcpy(out, slot.text, sizeof slot.text);
    return out + slot.size;
  }
  return write_and_remember<Compute>(texts, slot, bits, out, value);
}

}  // namespace

char* write_two_decimals(char* out, double value) {
  return write_remembered<compute_two_decimals>(remembered_two_decimals, out, value);
}

char* write_shortest(char* out, double value) {
  return write_remembered<compute_shortest>(remembered_shortest, out, value);
}

void append_two_decimals(std::string& out, double value) {
  char buffer[kNumberTextCapacity];
  out.append(buffer, write_two_decimals(buffer, value));
}

std::string two_decimals(double value) {
  std::string out;
  append_two_decimals(out, value);
  return out;
}

void append_shortest(std::string& out, double value) {
  char buffer[kNumberTextCapacity];
  out.append(buffer, write_shortest(buffer, value));
}

std::string shortest(double value) {
  std::string out;
  append_shortest(out, value);
  return out;
}

}  // namespace quillmap::text

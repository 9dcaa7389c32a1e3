/*
 * Reads, checks and writes UTF-8 around one classification of lead bytes, which gives a sequence's
 * length and the range allowed for its second byte. The decoder and the validity test both use it,
 * so they accept the same sequences. The two conversions walk their input through the decoder,
 * moving on by the length it reports; that is at least 1 even for bad bytes, so the walk always
 * ends. The validity test has its own loop and stops at the first bad sequence.
 */
#include "text/utf8.hpp"

#include <cstdint>
#include <cstring>

namespace quillmap::text {

namespace {

constexpr char32_t replacement_character = 0xFFFD;

struct LeadByte {
  std::size_t length;        // bytes in the whole sequence; 0 for a byte no sequence starts with
  unsigned char second_low;  // the second byte's range is narrower than 80..BF after some leads
  unsigned char second_high;
};

LeadByte lead_byte(unsigned char byte) {
  if (byte < 0x80) return {1, 0, 0};
  // 80..BF only continue a sequence, and C0 and C1 could only spell values below 0x80: C1 BF would
  // be 0x7F, which one byte holds.
  if (byte < 0xC2) return {0, 0, 0};
  if (byte < 0xE0) return {2, 0x80, 0xBF};
  // A second byte below A0 would be overlong here: E0 9F BF would be 0x7FF, which fits two bytes.
  // The single-lead cases must stay ahead of the range tests that also cover them.
  if (byte == 0xE0) return {3, 0xA0, 0xBF};
  if (byte == 0xED) return {3, 0x80, 0x9F};  // no surrogates
  if (byte < 0xF0) return {3, 0x80, 0xBF};
  if (byte == 0xF0) return {4, 0x90, 0xBF};  // no overlong forms
  if (byte < 0xF4) return {4, 0x80, 0xBF};
  if (byte == 0xF4) return {4, 0x80, 0x8F};  // nothing above U+10FFFF
  return {0, 0, 0};
}

}  // namespace

DecodedCharacter decode_character(std::string_view bytes, std::size_t position) {
  const auto first = static_cast<unsigned char>(bytes[position]);
  const LeadByte lead = lead_byte(first);
  if (lead.length == 1) return {first, 1, true};
  if (lead.length == 0) return {replacement_character, 1, false};

  // Keeps the payload bits of the lead: 5, 4 or 3 for lengths 2, 3 and 4. E2 82 AC starts as 2,
  // becomes 0x82, then 0x20AC.
  auto code_point = static_cast<char32_t>(first & (0xFFu >> (lead.length + 1)));
  std::size_t taken = 1;
  while (taken < lead.length) {
    if (position + taken >= bytes.size()) return {replacement_character, taken, false};
    const auto next = static_cast<unsigned char>(bytes[position + taken]);
    const unsigned char low = taken == 1 ? lead.second_low : 0x80;
    const unsigned char high = taken == 1 ? lead.second_high : 0xBF;
    // The offending byte is not counted, so the next call starts on it: E2 82 41 gives one bad
    // part of length 2, then a valid "A".
    if (next < low || next > high) return {replacement_character, taken, false};
    code_point = (code_point << 6) | static_cast<char32_t>(next & 0x3Fu);
    ++taken;
  }
  return {code_point, taken, true};
}

// Most text is ASCII even where some of it is not, so ASCII is passed over eight bytes at a
// time while none has its high bit set, and byte by byte after that.
bool is_valid_utf8(std::string_view bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const auto* const end = p + bytes.size();
  while (p != end) {
    if (end - p >= 8) {
      std::uint64_t word;
      // Copied because p may have any alignment; the mask is the same for each byte, so byte order
      // does not matter.
      std::memcpy(&word, p, sizeof word);
      if ((word & 0x8080808080808080ULL) == 0) {
        p += 8;
        continue;
      }
    }
    if (*p < 0x80) {
      ++p;
      continue;
    }
    const LeadByte lead = lead_byte(*p);
    // The length test comes before the reads of p[1] and beyond, keeping them inside the input.
    if (lead.length == 0 || static_cast<std::size_t>(end - p) < lead.length) return false;
    if (p[1] < lead.second_low || p[1] > lead.second_high) return false;
    for (std::size_t i = 2; i < lead.length; ++i) {
      if ((p[i] & 0xC0) != 0x80) return false;
    }
    p += lead.length;
  }
  return true;
}

void append_utf8(std::string& text, char32_t code_point) {
  if (code_point < 0x80) {
    text += static_cast<char>(code_point);
  } else if (code_point < 0x800) {
    text += static_cast<char>(0xC0 | (code_point >> 6));
    text += static_cast<char>(0x80 | (code_point & 0x3F));
  } else if (code_point < 0x10000) {
    // Three bytes carry 4 + 6 + 6 bits: 0xFFFD becomes EF BF BD.
    text += static_cast<char>(0xE0 | (code_point >> 12));
    text += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
    text += static_cast<char>(0x80 | (code_point & 0x3F));
  } else {
    text += static_cast<char>(0xF0 | (code_point >> 18));
    text += static_cast<char>(0x80 | ((code_point >> 12) & 0x3F));
    text += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
    text += static_cast<char>(0x80 | (code_point & 0x3F));
  }
}

std::string replace_invalid_utf8(std::string_view bytes) {
  std::string text;
  // Only a starting size: a single bad byte grows to the three of U+FFFD.
  text.reserve(bytes.size());
  for (std::size_t position = 0; position < bytes.size();) {
    const DecodedCharacter character = decode_character(bytes, position);
    if (character.valid) {
      text.append(bytes.substr(position, character.length));
    } else {
      append_utf8(text, replacement_character);
    }
    position += character.length;
  }
  return text;
}

std::u32string code_points(std::string_view bytes) {
  std::u32string characters;
  // Enough for the whole result, as each character uses up at least one byte.
  characters.reserve(bytes.size());
  for (std::size_t position = 0; position < bytes.size();) {
    const DecodedCharacter character = decode_character(bytes, position);
    characters += character.code_point;
    position += character.length;
  }
  return characters;
}

}  // namespace quillmap::text

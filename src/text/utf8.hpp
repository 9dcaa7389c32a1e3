// UTF-8 text: telling well-formed text from raw bytes, reading it character by character and
// writing characters. The machine reader tests its strings with it, and the messages show
// command-line arguments, which are raw operating-system bytes, as Unicode text.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quillmap::text {

// One character read from a byte string. When `valid` is false, `length` bytes form one
// maximal ill-formed subpart, which is shown as a single U+FFFD.
struct DecodedCharacter {
  char32_t code_point = 0;
  std::size_t length = 0;
  bool valid = false;
};

// Decodes the character starting at `position`, which must be inside `bytes`.
DecodedCharacter decode_character(std::string_view bytes, std::size_t position);

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool is_valid_utf8(std::string_view bytes);

// Appends the UTF-8 form of a code point of at most U+10FFFF.
void append_utf8(std::string& text, char32_t code_point);

// The text as UTF-8, each maximal ill-formed subpart replaced by U+FFFD.
std::string replace_invalid_utf8(std::string_view bytes);

// The characters of the text, ill-formed subparts counted as one U+FFFD each.
std::u32string code_points(std::string_view bytes);

}  // namespace quillmap::text

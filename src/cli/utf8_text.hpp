// Command-line arguments are raw operating-system bytes; messages show them as Unicode text.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quillmap::cli {

// One character read from a byte string. When `valid` is false, `length` bytes form one
// maximal ill-formed subpart, which is shown as a single U+FFFD.
struct DecodedCharacter {
  char32_t code_point = 0;
  std::size_t length = 0;
  bool valid = false;
};

// Decodes the character starting at `position`, which must be inside `bytes`.
DecodedCharacter decode_character(std::string_view bytes, std::size_t position);

bool is_valid_utf8(std::string_view bytes);

// The text as UTF-8, each maximal ill-formed subpart replaced by U+FFFD.
std::string replace_invalid_utf8(std::string_view bytes);

// The characters of the text, ill-formed subparts counted as one U+FFFD each.
std::u32string code_points(std::string_view bytes);

}  // namespace quillmap::cli

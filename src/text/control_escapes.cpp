#include "text/control_escapes.hpp"

#include "text/char_conversion.hpp"
#include "text/utf8.hpp"

namespace quillmap::text {

namespace {

// Lower-case hexadecimal without leading zeros: \u{1b}, \u{7f}, \u{9b}.
void append_hex_escape(std::string& out, unsigned code) {
  char digits[8];
  const auto result = text::to_chars(digits, digits + sizeof digits, code, 16);
  out += "\\u{";
  out.append(digits, result.ptr);
  out += '}';
}

// `quoted` also escapes the double quote and the backslash, for a text shown between double
// quotes; the control characters have the same forms either way.
void append_escaped(std::string& out, std::string_view text, bool quoted) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (quoted && (byte == '"' || byte == '\\')) {
      out += '\\';
      out += static_cast<char>(byte);
      continue;
    }
    switch (byte) {
      case '\t':
        out += "\\t";
        continue;
      case '\r':
        out += "\\r";
        continue;
      case '\n':
        out += "\\n";
        continue;
      default:
        break;
    }
    if (byte < 0x20 || byte == 0x7f) {
      append_hex_escape(out, byte);
    } else if (byte == 0xc2 && i + 1 < text.size() &&
               static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
               static_cast<unsigned char>(text[i + 1]) <= 0x9f) {
      // U+0080 to U+009F, the C1 controls, are 0xc2 followed by their own code.
      append_hex_escape(out, static_cast<unsigned char>(text[i + 1]));
      ++i;
    } else {
      out += static_cast<char>(byte);
    }
  }
}

bool is_bidirectional_control(char32_t c) {
  return (c >= 0x202a && c <= 0x202e) || (c >= 0x2066 && c <= 0x2069);
}

}  // namespace

void append_escaping_terminal_controls(std::string& out, std::string_view text) {
  std::size_t plain = 0;  // where the stretch not yet appended starts
  std::size_t i = 0;
  while (i < text.size()) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x80) {
      ++i;
      continue;
    }
    const DecodedCharacter c = decode_character(text, i);
    if (c.valid && !is_bidirectional_control(c.code_point)) {
      i += c.length;
      continue;
    }
    append_escaping_controls(out, text.substr(plain, i - plain));
    if (c.valid) {
      append_hex_escape(out, static_cast<unsigned>(c.code_point));
    } else {
      for (std::size_t k = 0; k < c.length; ++k) {
        char digits[8];
        const auto result = text::to_chars(digits, digits + sizeof digits,
                                           static_cast<unsigned char>(text[i + k]), 16);
        out += "\\x{";
        out.append(digits, result.ptr);
        out += '}';
      }
    }
    i += c.length;
    plain = i;
  }
  append_escaping_controls(out, text.substr(plain));
}

void append_escaping_controls(std::string& out, std::string_view text) {
  append_escaped(out, text, false);
}

void append_escaping_controls_and_quotes(std::string& out, std::string_view text) {
  append_escaped(out, text, true);
}

}  // namespace quillmap::text

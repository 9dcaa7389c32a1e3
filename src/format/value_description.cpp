#include "format/value_description.hpp"

#include <cstdlib>

#include "text/char_conversion.hpp"
// The shortest form, shared with the document: floating-point values are quoted in it.
#include "text/number_text.hpp"

namespace quillmap::format {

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

}  // namespace

std::string describe_unsigned(std::uint64_t value) {
  return "integer `" + std::to_string(value) + "`";
}

std::string describe_negative(std::int64_t value) {
  return "integer `" + std::to_string(value) + "`";
}

std::string describe_float(double value) {
  std::string out = "floating point `";
  text::append_shortest(out, value);
  out += '`';
  return out;
}

void append_escaping_controls(std::string& out, std::string_view text) {
  append_escaped(out, text, false);
}

// Quote and backslash get backslash forms too, so the text between the quotes reads back.
std::string describe_string(std::string_view text) {
  std::string out = "string \"";
  out.reserve(text.size() + 10);
  append_escaped(out, text, true);
  out += '"';
  return out;
}

std::string describe(const JsonValue& value) {
  struct Describer {
    std::string operator()(std::nullptr_t) const { return "null"; }
    std::string operator()(bool b) const { return b ? "boolean `true`" : "boolean `false`"; }
    std::string operator()(std::uint64_t n) const { return describe_unsigned(n); }
    std::string operator()(std::int64_t n) const { return describe_negative(n); }
    std::string operator()(double x) const { return describe_float(x); }
    std::string operator()(const std::string& s) const { return describe_string(s); }
    std::string operator()(const JsonArray&) const { return "sequence"; }
    std::string operator()(const JsonObject&) const { return "map"; }
  };
  return std::visit(Describer{}, value.data);
}

}  // namespace quillmap::format

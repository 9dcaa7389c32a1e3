#include "spec/value_description.hpp"

#include <charconv>
#include <cstdlib>

#include "geometry/number_text.hpp"

namespace quillmap::spec {

namespace {

void append_hex_escape(std::string& out, unsigned code) {
  char digits[8];
  const auto result = std::to_chars(digits, digits + sizeof digits, code, 16);
  out += "\\u{";
  out.append(digits, result.ptr);
  out += '}';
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
  geometry::append_shortest(out, value);
  out += '`';
  return out;
}

// Quote, backslash, tab, carriage return and line feed get their usual backslash forms.
// Every other control character (U+0000 to U+001F, U+007F and the C1 range U+0080 to
// U+009F) is written as \u{hex}, lower-case hexadecimal without leading zeros, so a
// message never carries a raw control character to the terminal. All other characters
// are written as they are.
std::string describe_string(std::string_view text) {
  std::string out = "string \"";
  out.reserve(text.size() + 10);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    switch (byte) {
      case '"':
        out += "\\\"";
        continue;
      case '\\':
        out += "\\\\";
        continue;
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
      append_hex_escape(out, static_cast<unsigned char>(text[i + 1]));
      ++i;
    } else {
      out += static_cast<char>(byte);
    }
  }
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

}  // namespace quillmap::spec

#include "format/value_description.hpp"

#include <cstdlib>

#include "text/control_escapes.hpp"
// The shortest form, shared with the document: floating-point values are quoted in it.
#include "text/number_text.hpp"

namespace quillmap::format {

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

// Quote and backslash get backslash forms too, so the text between the quotes reads back.
std::string describe_string(std::string_view text) {
  std::string out = "string \"";
  out.reserve(text.size() + 10);
  text::append_escaping_controls_and_quotes(out, text);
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

// How an offending value is named in an "invalid type: {unexpected}, expected {what}" message,
// and how any message writes a text of the input that it quotes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "format/json_value.hpp"

namespace quillmap::format {

std::string describe_unsigned(std::uint64_t value);  // integer `7`
std::string describe_negative(std::int64_t value);   // integer `-3`
std::string describe_float(double value);            // floating point `2.5`
std::string describe_string(std::string_view text);  // string "idle", escaped
std::string describe(const JsonValue& value);

// Appends `text` with its control characters written out: tab, carriage return and line feed as
// \t, \r and \n, every other one of U+0000 to U+001F, U+007F and U+0080 to U+009F as \u{hex}
// (the forms of a "string" description). Everything else, quotes and backslashes included, is
// appended as it is. A message that quotes a name this way stays on one line, and no name can
// move the cursor, clear the screen or retitle the terminal that shows it.
void append_escaping_controls(std::string& out, std::string_view text);

}  // namespace quillmap::format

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

}  // namespace quillmap::format

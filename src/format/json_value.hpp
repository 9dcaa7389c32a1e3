// A JSON value held whole, for the members of a transition that are converted only after
// the transition has been read to its end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace quillmap::format {

struct JsonValue;
struct JsonMember;
using JsonArray = std::vector<JsonValue>;
// Members in document order, repeated keys included.
using JsonObject = std::vector<JsonMember>;

struct JsonValue {
  std::variant<std::nullptr_t, bool, std::uint64_t, std::int64_t, double, std::string, JsonArray,
               JsonObject>
      data;
};

struct JsonMember {
  std::string key;
  JsonValue value;
};

}  // namespace quillmap::format

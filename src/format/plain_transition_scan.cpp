#include "format/plain_transition_scan.hpp"

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "format/byte_scan.hpp"
#include "format/transition_names.hpp"

namespace quillmap::format {

namespace {

// Bytes passed over between tokens: JSON whitespace but the line feed, which would move
// the line.
constexpr std::array<bool, 256> kSpaceOnLine = [] {
  std::array<bool, 256> table{};
  table[' '] = true;
  table['\t'] = true;
  table['\r'] = true;
  return table;
}();

// The transition of a plain object from its member values, in the variant's field order;
// false when a sweep or position names no value of its kind.
bool emplace_plain(Variant variant, const std::array<std::string_view, 4>& v,
                   std::vector<Transition>& transitions) {
  switch (variant) {
    case Variant::Straight:
      transitions.emplace_back(Straight{std::string(v[0]), std::string(v[1]), std::string(v[2])});
      return true;
    case Variant::Arc: {
      const std::optional<Sweep> sweep = value_named<kSweepNames>(v[3]);
      if (!sweep) return false;
      transitions.emplace_back(
          Arc{std::string(v[0]), std::string(v[1]), std::string(v[2]), *sweep});
      return true;
    }
    case Variant::SelfArc:
      break;
  }
  const std::optional<Position> position = value_named<kPositionNames>(v[2]);
  if (!position) return false;
  transitions.emplace_back(SelfArc{std::string(v[0]), std::string(v[1]), *position});
  return true;
}

}  // namespace

bool scan_plain_transition(JsonReader& reader, std::vector<Transition>& transitions,
                           PlainEnds* ends) {
  using namespace std::literals;
  if (!reader.may_open_nested()) return false;
  const char* p = reader.scan_begin();
  const char* const end = reader.scan_end();
  // Takes the byte c after the spaces before it. Tokens mostly stand next to each other
  // or one space apart, so those two are tested before the loop.
  auto take = [&](char c) {
    if (p != end && *p == c) {
      ++p;
      return true;
    }
    if (p != end && *p == ' ' && ++p != end && *p == c) {
      ++p;
      return true;
    }
    while (p != end && kSpaceOnLine[static_cast<unsigned char>(*p)]) ++p;
    if (p == end || *p != c) return false;
    ++p;
    return true;
  };
  auto plain_string = [&](std::string_view& text) {
    if (!take('"')) return false;
    const char* const start = p;
    p = plain_ascii_end(p, end);
    if (p == end || *p != '"') return false;
    text = std::string_view(start, static_cast<std::size_t>(p - start));
    ++p;
    return true;
  };
  auto member = [&](std::string_view& key, std::string_view& value) {
    return plain_string(key) && take(':') && plain_string(value);
  };

  std::string_view key;
  std::string_view value;
  if (!member(key, value) || key != "type"sv) return false;
  const std::optional<Variant> variant = variant_named(value);
  if (!variant) return false;
  const VariantForm& form = form_of(*variant);
  std::array<std::string_view, 4> values;
  std::array<bool, 4> set{};
  std::size_t members = 0;
  // A comma follows a member more often than the closing brace does.
  while (take(',')) {
    if (!member(key, value)) return false;
    const std::size_t field = field_index(*variant, key);
    if (field == form.field_count || set[field]) return false;
    set[field] = true;
    values[field] = value;
    ++members;
  }
  if (!take('}')) return false;
  // Each field at most once and no other member, so the count tells that none is missing.
  if (members != form.field_count || !emplace_plain(*variant, values, transitions)) return false;
  if (ends != nullptr) {
    ends->names[0] = values[0];
    ends->names[1] = *variant == Variant::SelfArc ? std::string_view() : values[1];
  }
  reader.take_scanned(p);
  return true;
}

}  // namespace quillmap::format

#include "format/plain_transition_scan.hpp"

#include <array>
#include <cstddef>
#include <cstring>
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

// The turn of a plain object's sweep or position, in the variant's field order; false when it
// names no value of its kind.
bool plain_turn(Variant variant, const std::array<std::string_view, 4>& v, std::uint8_t& turn) {
  switch (variant) {
    case Variant::Straight:
      return true;
    case Variant::Arc: {
      const std::optional<Sweep> sweep = value_named<kSweepNames>(v[3]);
      if (!sweep) return false;
      turn = static_cast<std::uint8_t>(*sweep);
      return true;
    }
    case Variant::SelfArc:
      break;
  }
  const std::optional<Position> position = value_named<kPositionNames>(v[2]);
  if (!position) return false;
  turn = static_cast<std::uint8_t>(*position);
  return true;
}

}  // namespace

bool scan_plain_transition(JsonReader& reader, MachineBuilder& machine, PlainEnds* ends) {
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
  // The rest of a plain string, after its opening quote.
  auto plain_string_rest = [&](std::string_view& text) {
    const char* const start = p;
    p = plain_ascii_end(p, end);
    if (p == end || *p != '"') return false;
    text = std::string_view(start, static_cast<std::size_t>(p - start));
    ++p;
    return true;
  };
  auto plain_string = [&](std::string_view& text) { return take('"') && plain_string_rest(text); };
  // Whether the string after its opening quote is `expected` and its closing quote, which it
  // is passed over if so. Keys mostly come in the order the forms list them, so the key looked
  // for is compared in place before any scan for its end, and so is each name of a variant.
  auto known_key = [&](std::string_view expected) {
    const std::size_t size = expected.size();
    if (static_cast<std::size_t>(end - p) <= size || p[size] != '"' ||
        std::memcmp(p, expected.data(), size) != 0) {
      return false;
    }
    p += size + 1;
    return true;
  };

  std::string_view key;
  std::string_view value;
  if (!take('"')) return false;
  if (!known_key("type"sv) && !(plain_string_rest(key) && key == "type"sv)) return false;
  if (!take(':') || !take('"')) return false;
  std::optional<Variant> variant;
  for (std::size_t v = 0; v < kVariantForms.size() && !variant; ++v) {
    if (known_key(kVariantForms[v].name)) variant = static_cast<Variant>(v);
  }
  if (!variant) {
    if (!plain_string_rest(value)) return false;
    variant = variant_named(value);
  }
  if (!variant) return false;
  const VariantForm& form = form_of(*variant);
  std::array<std::string_view, 4> values;
  std::array<bool, 4> set{};
  std::size_t members = 0;
  // A comma follows a member more often than the closing brace does.
  while (take(',')) {
    if (!take('"')) return false;
    std::size_t field = form.field_count;
    if (members < form.field_count && known_key(form.fields[members].name)) {
      field = members;
    } else {
      if (!plain_string_rest(key)) return false;
      field = field_index(*variant, key);
    }
    if (!take(':') || !plain_string(value)) return false;
    if (field == form.field_count || set[field]) return false;
    set[field] = true;
    values[field] = value;
    ++members;
  }
  if (!take('}')) return false;
  // Each field at most once and no other member, so the count tells that none is missing.
  std::uint8_t turn = 0;
  if (members != form.field_count || !plain_turn(*variant, values, turn)) return false;
  Transition& transition = machine.transition(*variant);
  transition.turn = turn;
  transition.from = machine.name(values[0], true);
  if (*variant == Variant::SelfArc) {
    transition.to = transition.from;
    transition.label = machine.keep(values[1]);
  } else {
    transition.to = machine.name(values[1], true);
    transition.label = machine.keep(values[2]);
  }
  if (ends != nullptr) {
    ends->names[0] = values[0];
    ends->names[1] = *variant == Variant::SelfArc ? std::string_view() : values[1];
  }
  reader.take_scanned(p);
  return true;
}

}  // namespace quillmap::format

#include "format/plain_transition_scan.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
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

// A word the transition objects are written with, and its closing quote, as the eight bytes
// that a load at its first byte gives (the first the lowest): names of up to seven bytes and
// their quote fill `word` under `mask`; a name of eight fills it whole, the quote behind it.
struct QuotedWord {
  std::uint64_t word = 0;
  std::uint64_t mask = 0;
  std::size_t size = 0;
};

constexpr QuotedWord quoted_word(std::string_view name) {
  QuotedWord quoted{0, 0, name.size()};
  for (std::size_t i = 0; i <= name.size() && i < 8; ++i) {
    const auto byte = static_cast<unsigned char>(i < name.size() ? name[i] : '"');
    quoted.word |= std::uint64_t{byte} << (8 * i);
    quoted.mask |= std::uint64_t{0xff} << (8 * i);
  }
  return quoted;
}

constexpr QuotedWord kTypeKey = quoted_word("type");

// By variant, and by field in the order of its form.
constexpr std::array<std::array<QuotedWord, 4>, 3> kFieldKeys = [] {
  std::array<std::array<QuotedWord, 4>, 3> keys{};
  for (std::size_t v = 0; v < kVariantForms.size(); ++v) {
    for (std::size_t f = 0; f < kVariantForms[v].field_count; ++f) {
      keys[v][f] = quoted_word(kVariantForms[v].fields[f].name);
    }
  }
  return keys;
}();

constexpr std::array<QuotedWord, 3> kVariantNames = [] {
  std::array<QuotedWord, 3> names{};
  for (std::size_t v = 0; v < kVariantForms.size(); ++v)
    names[v] = quoted_word(kVariantForms[v].name);
  return names;
}();

constexpr bool fits_a_word() {
  for (const VariantForm& form : kVariantForms) {
    if (form.name.size() > 8) return false;
    for (std::size_t f = 0; f < form.field_count; ++f) {
      if (form.fields[f].name.size() > 8) return false;
    }
  }
  return true;
}
static_assert(fits_a_word(), "every key and variant name is compared as one word");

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
  // for is compared in place before any scan for its end, and so is each name of a variant:
  // one load and a comparison, where sixteen bytes lie ahead.
  auto known = [&](const QuotedWord& expected) {
    const std::size_t size = expected.size;
    if (end - p >= 16) {
      const std::uint64_t word = load_word(p);
      if (size < 8 ? ((word ^ expected.word) & expected.mask) != 0
                   : word != expected.word || p[8] != '"') {
        return false;
      }
    } else {
      const std::uint64_t word = expected.word;
      char bytes[8];
      std::memcpy(bytes, &word, sizeof bytes);
      if (static_cast<std::size_t>(end - p) <= size || p[size] != '"' ||
          std::memcmp(p, bytes, size) != 0) {
        return false;
      }
    }
    p += size + 1;
    return true;
  };

  std::string_view key;
  std::string_view value;
  if (!take('"')) return false;
  if (!known(kTypeKey) && !(plain_string_rest(key) && key == "type"sv)) return false;
  if (!take(':') || !take('"')) return false;
  std::optional<Variant> variant;
  for (std::size_t v = 0; v < kVariantForms.size() && !variant; ++v) {
    if (known(kVariantNames[v])) variant = static_cast<Variant>(v);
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
    if (members < form.field_count &&
        known(kFieldKeys[static_cast<std::size_t>(*variant)][members])) {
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

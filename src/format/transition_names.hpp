// The words a transition is written in: the name of each variant with its members in order,
// and the names a sweep and a position take. Both ways a transition is read, the general
// conversion of its members and the fast scan of a plainly written object, take them from here.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>

#include "format/state_machine.hpp"

namespace quillmap::format {

enum class FieldKind : std::uint8_t { Text, Sweep, Position };

struct Field {
  std::string_view name;
  FieldKind kind;
};

struct VariantForm {
  std::string_view name;         // the value of "type", or the first element of the array form
  std::string_view struct_name;  // as in "struct variant Transition::Arc"
  std::array<Field, 4> fields;   // in the order of the array form
  std::size_t field_count;
};

// Indexed by Variant.
inline constexpr std::array<VariantForm, 3> kVariantForms{{
    {"straight",
     "Straight",
     {{{"from", FieldKind::Text}, {"to", FieldKind::Text}, {"label", FieldKind::Text}}},
     3},
    {"arc",
     "Arc",
     {{{"from", FieldKind::Text},
       {"to", FieldKind::Text},
       {"label", FieldKind::Text},
       {"sweep", FieldKind::Sweep}}},
     4},
    {"self-arc",
     "SelfArc",
     {{{"state", FieldKind::Text}, {"label", FieldKind::Text}, {"position", FieldKind::Position}}},
     3},
}};

template <class Value>
struct Named {
  std::string_view name;
  Value value;
};

inline constexpr std::array<Named<Sweep>, 2> kSweepNames{{
    {"anti-clockwise", Sweep::AntiClockwise},
    {"clockwise", Sweep::Clockwise},
}};

inline constexpr std::array<Named<Position>, 2> kPositionNames{{
    {"top", Position::Top},
    {"bottom", Position::Bottom},
}};

inline const VariantForm& form_of(Variant variant) {
  return kVariantForms[static_cast<std::size_t>(variant)];
}

// The index of the first of kCount names that `name` equals, or kCount when none. The names
// come from name_at(i) as constants, so each comparison is a length test and a load or two in
// place rather than a call: the scan of plain transitions makes several for each.
template <std::size_t kCount, class NameAt>
constexpr std::size_t index_of(std::string_view name, NameAt name_at) {
  return [&]<std::size_t... kIndex>(std::index_sequence<kIndex...>) {
    std::size_t index = kCount;
    (void)((name == name_at(std::integral_constant<std::size_t, kIndex>{}) &&
            (index = kIndex, true)) ||
           ...);
    return index;
  }
  (std::make_index_sequence<kCount>{});
}

inline std::optional<Variant> variant_named(std::string_view name) {
  const std::size_t index =
      index_of<kVariantForms.size()>(name, [](auto i) { return kVariantForms[i].name; });
  if (index == kVariantForms.size()) return std::nullopt;
  return static_cast<Variant>(index);
}

// The value of kSweepNames or kPositionNames that `name` names.
template <const auto& kNames>
auto value_named(std::string_view name) -> std::optional<decltype(kNames[0].value)> {
  const std::size_t index = index_of<kNames.size()>(name, [](auto i) { return kNames[i].name; });
  if (index == kNames.size()) return std::nullopt;
  return kNames[index].value;
}

// The index of the variant's field that a member name stands for, or the variant's field count
// when it stands for none: such a member is no part of the variant.
template <Variant kVariant>
constexpr std::size_t field_index(std::string_view name) {
  constexpr auto kForm = static_cast<std::size_t>(kVariant);
  return index_of<kVariantForms[kForm].field_count>(
      name, [](auto i) { return kVariantForms[kForm].fields[i].name; });
}

inline std::size_t field_index(Variant variant, std::string_view name) {
  switch (variant) {
    case Variant::Straight:
      return field_index<Variant::Straight>(name);
    case Variant::Arc:
      return field_index<Variant::Arc>(name);
    case Variant::SelfArc:
      break;
  }
  return field_index<Variant::SelfArc>(name);
}

}  // namespace quillmap::format

/*
 * Matches a mistyped long option against the names in the argument table.
 */
#include "cli/suggestion.hpp"

#include <array>
#include <cstddef>

#include "text/similarity.hpp"

namespace quillmap::cli {

std::optional<Argument> suggest_long_option(std::string_view typed_name) {
  // Built at compile time in row order, so the index that most_similar finds also selects the
  // matching row.
  constexpr std::array<std::string_view, argument_definitions.size()> kLongNames = [] {
    std::array<std::string_view, argument_definitions.size()> names{};
    for (std::size_t i = 0; i < names.size(); ++i) names[i] = argument_definitions[i].long_name;
    return names;
  }();
  const std::optional<std::size_t> found = text::most_similar(typed_name, kLongNames);
  if (!found) return std::nullopt;
  return argument_definitions[*found].argument;
}

}  // namespace quillmap::cli

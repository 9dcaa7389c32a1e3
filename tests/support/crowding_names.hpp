// State names chosen to crowd the position table's index, for the table's test and for
// measuring how the table holds up against them (bench/).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "diagram/position_table.hpp"

namespace quillmap::test {

// The key that quillmap_fixed_key runs with, and that keyed crowding names are built against.
inline constexpr diagram::NameKey kKnownNameKey{0x0123456789abcdefULL, 0xfedcba9876543210ULL};

enum class Crowding {
  None,     // s0, s1, s2, ...: ordinary names
  Unkeyed,  // against the hash the table had before it was keyed (FNV-1a and a final mix)
  Keyed,    // against the keyed hash under kKnownNameKey
};

// `count` distinct names of the form s<number>, in rising order of number. Crowding ones all
// fall into the first thirty-second of the index that a table reserved for `count` names has.
std::vector<std::string> crowding_names(std::size_t count, Crowding crowding);

}  // namespace quillmap::test

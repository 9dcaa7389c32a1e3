// Where the parts of a machine stand in its text, recorded by the reader when an inspection asks
// for them (a plain read records nothing and pays nothing).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace quillmap::format {

// Byte offsets [begin, end) into the input, with the line and column of `begin` as the reader
// counts them.
struct SourceSpan {
  std::uint64_t begin = 0;
  std::uint64_t end = 0;
  std::uint64_t line = 0;
  std::uint64_t column = 0;
};

struct SourceSpans {
  // Whether the reader records `ends` as well; they are wanted only to place a transition's
  // unknown state, so a caller that can read the text again may leave them for that case.
  bool record_ends = true;

  // The string of each named cell, by row and position in the row (nullopt for a null cell).
  std::vector<std::vector<std::optional<SourceSpan>>> cells;
  std::optional<SourceSpan> start;  // the start member's string
  // Each transition's object (or array), in document order, and the strings naming its ends:
  // from and to, or the self-loop's state alone (the second then empty).
  std::vector<SourceSpan> transitions;
  std::vector<std::array<std::optional<SourceSpan>, 2>> ends;
};

}  // namespace quillmap::format

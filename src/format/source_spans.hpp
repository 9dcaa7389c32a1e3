// Where the parts of a machine stand in its text, recorded by the reader when an inspection asks
// for them (a plain read records nothing and pays nothing).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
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

  // What the drawing does not show, for the warnings about it: each string of `accept` in
  // document order, and each member the reader skipped with its key's string. A skipped
  // member of a transition object names the transition's index; one of the document, none.
  struct AcceptName {
    std::string name;
    SourceSpan span;
  };
  struct SkippedMember {
    std::string key;
    SourceSpan span;
    std::optional<std::size_t> transition;
  };
  std::vector<AcceptName> accept;
  std::vector<SkippedMember> skipped;
  // The value of the document's "tests" member, which the drawing skips (the first, if it is
  // written twice); read_tests reads it from the text.
  std::optional<SourceSpan> tests;
};

}  // namespace quillmap::format

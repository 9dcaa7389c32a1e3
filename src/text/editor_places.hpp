// Lines and columns as a text editor counts them, for showing a place in the input.
//
// The reader counts as its messages need: a line ends at a line feed only, and a column is a
// count of bytes, so a carriage-return-only file is one long line and "é" is two columns. An
// editor ends a line at a line feed, a carriage return and line feed, or a carriage return
// alone, and counts a column as one character (a code point; a tab is one too).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace quillmap::text {

struct EditorPlace {
  std::uint64_t line = 1;    // from 1
  std::uint64_t column = 1;  // from 1, in characters
};

// The places of offsets asked for in increasing order, found in one walk over `text`.
class EditorPlaces {
 public:
  explicit EditorPlaces(std::string_view text);
  // The place of the character that starts at `offset`, no smaller than the offset asked
  // before; an offset past the end is the place at the end.
  EditorPlace at(std::uint64_t offset);

 private:
  std::string_view text_;
  bool line_feeds_only_;
  EditorPlace at_;
  std::size_t reached_ = 0;
};

// Walks `text` once and gives places[i] the place of the character that starts at offsets[i];
// `offsets` is in increasing order, and an offset past the end is the place at the end.
void find_editor_places(std::string_view text, std::span<const std::uint64_t> offsets,
                        std::span<EditorPlace> places);

}  // namespace quillmap::text

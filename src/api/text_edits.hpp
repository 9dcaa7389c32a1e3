// Edits of a JSON text that change what must change and keep the rest as it is written: a value
// rewritten in place, items added with the separator the array already has, items taken out
// with one separator beside them.
#pragma once

#include <cstddef>
#include <quillmap/vocabulary.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "format/source_tree.hpp"

namespace quillmap {

// The text with the edits made; they may come in any order but must not overlap.
std::string apply_edits(std::string_view text, std::vector<TextEdit> edits);

// Sorts edits into increasing order.
void sort_edits(std::vector<TextEdit>& edits);

// The edits of `text` that make in one step what `first` (edits of `text`) and then `second`
// (edits of the text `first` gives) make in two: each a stretch of `text` that the two change,
// without the ends they leave as they were.
std::vector<TextEdit> composed_edits(std::string_view text, std::vector<TextEdit> first,
                                     std::vector<TextEdit> second);

// A string as JSON writes it: quoted, with the quote, the backslash and the control characters
// escaped as a JSON writer escapes them, and every other byte as it is.
std::string json_string(std::string_view value);

// The text of a value as the input writes it.
inline std::string_view written(std::string_view text, const format::TreeValue& value) {
  return text.substr(value.begin, value.end - value.begin);
}

inline TextEdit replaced(const format::TreeValue& value, std::string by) {
  return TextEdit{value.begin, value.end, std::move(by)};
}

// What stands between an array's items: the text between its last two, or, for a lone item
// that stands on a line of its own, a comma and the line break and indentation before it, or
// ", ".
std::string separator(std::string_view text, const format::TreeValue& array);

// Adds `items` (JSON texts) after the last item of the array.
void append_items(std::string_view text, const format::TreeValue& array,
                  const std::vector<std::string>& items, std::vector<TextEdit>& edits);

// Adds `items` before the first item of the array, each followed by the separator its items
// already have; into an empty array as append_items puts them.
void prepend_items(std::string_view text, const format::TreeValue& array,
                   const std::vector<std::string>& items, std::vector<TextEdit>& edits);

// Adds `items` as append_items does, but into an empty array in a text that runs over lines from
// `outer` (the value the array stands in) to the array, each goes on a line of its own, indented
// one step past the line the array opens on (the step by which that line is indented past
// `outer`'s, or two spaces), and the closing bracket on a line of its own.
void append_by_lines(std::string_view text, const format::TreeValue& outer,
                     const format::TreeValue& array, const std::vector<std::string>& items,
                     std::vector<TextEdit>& edits);

// Keeps the first `count` items of the array.
void truncate_items(const format::TreeValue& array, std::size_t count,
                    std::vector<TextEdit>& edits);

// Takes out the items whose indices `drop` holds (increasing), each with one separator beside it.
void remove_items(const format::TreeValue& array, const std::vector<std::size_t>& drop,
                  std::vector<TextEdit>& edits);

// Takes out the members of an object whose indices `drop` holds (increasing), in the same way.
void remove_members(const format::TreeValue& object, const std::vector<std::size_t>& drop,
                    std::vector<TextEdit>& edits);

// Adds the member `"key": value` (value a JSON text) after the object's last member, with the
// separator between its last two members and the spacing of its last colon.
TextEdit added_member(std::string_view text, const format::TreeValue& object, std::string_view key,
                      std::string_view value);

}  // namespace quillmap

// Edits of a machine's "tests" member, its words with the verdicts they should get: a word
// added to a list, taken out of it, or changed (its text, or the list it is in). Each is the
// fewest edits that make it, the rest of the text kept as written; the member and its lists
// are made when they are not there yet.
#pragma once

#include <cstddef>
#include <quillmap/vocabulary.hpp>
#include <string_view>
#include <vector>

#include "format/source_tree.hpp"

namespace quillmap {

// `list` is "accepted" or "rejected"; a word is the `index`th of its list. None when the lists
// are not as the format has them or the word is not there.
std::vector<TextEdit> add_test(std::string_view text, const format::TreeValue& root,
                               std::string_view list, std::string_view word);
std::vector<TextEdit> remove_test(const format::TreeValue& root, std::string_view list,
                                  std::size_t index);
// The word made `word` and moved to `to_list` (at its end) when that is not its list.
std::vector<TextEdit> set_test(std::string_view text, const format::TreeValue& root,
                               std::string_view list, std::size_t index, std::string_view word,
                               std::string_view to_list);

}  // namespace quillmap

// A machine's text as a tree of its values, each with the bytes it stands on, for the edits
// that change a few values and keep the rest of the text as written. It is read with the
// reader's own JSON layer from a text the reader has accepted, and only as deep as a machine's
// parts go: whatever lies deeper, or in a member the reader skips, is one opaque value.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillmap::format {

struct TreeMember;

struct TreeValue {
  enum class Kind : std::uint8_t { Object, Array, String, Null, Other };
  Kind kind = Kind::Other;
  std::size_t begin = 0;  // byte offsets [begin, end) into the text
  std::size_t end = 0;
  std::string text;                 // a string's value
  std::vector<TreeMember> members;  // an object's, in the order written, repeats included
  std::vector<TreeValue> items;     // an array's

  bool is(Kind k) const { return kind == k; }
  // The last member named `key`, as the reader keeps it, or null.
  const TreeMember* member(std::string_view key) const;
};

struct TreeMember {
  std::string key;
  std::size_t key_begin = 0;  // the key's string, quotes included
  std::size_t key_end = 0;
  TreeValue value;
};

// The tree of `json`, or nothing when it is not a JSON document the reader reads. Given
// `transitions`, only the transitions it marks are read into the tree; the others are opaque
// values, read past without keeping anything, as most of a large machine's are for its fixes.
std::optional<TreeValue> read_source_tree(std::string_view json,
                                          const std::vector<bool>* transitions = nullptr);

}  // namespace quillmap::format

/*
 * Turns a change to a machine's test words into edits of its text, leaving both the tree and the
 * text as they are. Offsets come from the parsed tree, so `root` must be the tree of the very
 * `text` passed with it. A refused request gives an empty vector, while an addition makes a
 * missing object or list. A move between lists joins a removal and an addition, both measured in
 * the same text, so they must be applied together and not one after the other.
 */
#include "api/test_edits.hpp"

#include <string>

#include "api/text_edits.hpp"

namespace quillmap {

namespace {

using format::TreeValue;
using Kind = TreeValue::Kind;

bool is_list_name(std::string_view list) {
  return list == "accepted" || list == "rejected";
}

// The "tests" object, or null when there is none; `bad` when there is one that is no object.
const TreeValue* tests_of(const TreeValue& root, bool& bad) {
  const format::TreeMember* tests = root.is(Kind::Object) ? root.member("tests") : nullptr;
  // Null with `bad` false leaves add_test free to create the member; null with `bad` true makes it
  // refuse.
  bad = !root.is(Kind::Object) || (tests != nullptr && !tests->value.is(Kind::Object));
  return tests != nullptr && !bad ? &tests->value : nullptr;
}

// The list of that name, or null when there is none; `bad` when it is no array.
const TreeValue* list_of(const TreeValue& tests, std::string_view list, bool& bad) {
  const format::TreeMember* member = tests.member(list);
  bad = member != nullptr && !member->value.is(Kind::Array);
  return member != nullptr && !bad ? &member->value : nullptr;
}

// The `index`th word of the list, or null.
const TreeValue* word_at(const TreeValue& root, std::string_view list, std::size_t index) {
  bool bad = false;
  const TreeValue* tests = tests_of(root, bad);
  if (tests == nullptr || !is_list_name(list)) return nullptr;
  const TreeValue* words = list_of(*tests, list, bad);
  if (words == nullptr || index >= words->items.size()) return nullptr;
  return &words->items[index];
}

}  // namespace

std::vector<TextEdit> add_test(std::string_view text, const TreeValue& root, std::string_view list,
                               std::string_view word) {
  if (!is_list_name(list)) return {};
  bool bad = false;
  const TreeValue* tests = tests_of(root, bad);
  if (bad) return {};
  const std::string item = json_string(word);
  if (tests == nullptr) {
    // Appended, not "{" + string: GCC 12 takes that for an overlapping copy.
    std::string value(1, '{');
    // The word ab for the accepted list gives the value {"accepted": ["ab"]}.
    value += json_string(list);
    value += ": [";
    value += item;
    value += "]}";
    return {added_member(text, root, "tests", value)};
  }
  const TreeValue* words = list_of(*tests, list, bad);
  if (bad) return {};
  if (words == nullptr) {
    std::string value(1, '[');
    value += item;
    value += ']';
    return {added_member(text, *tests, list, value)};
  }
  std::vector<TextEdit> edits;
  append_items(text, *words, {item}, edits);
  return edits;
}

std::vector<TextEdit> remove_test(const TreeValue& root, std::string_view list, std::size_t index) {
  if (word_at(root, list, index) == nullptr) return {};
  bool bad = false;
  // Both dereferences rely on the word_at check above, which has already found the object and the
  // list.
  const TreeValue* words = list_of(*tests_of(root, bad), list, bad);
  std::vector<TextEdit> edits;
  remove_items(*words, {index}, edits);
  return edits;
}

std::vector<TextEdit> set_test(std::string_view text, const TreeValue& root, std::string_view list,
                               std::size_t index, std::string_view word, std::string_view to_list) {
  const TreeValue* at = word_at(root, list, index);
  if (at == nullptr || !is_list_name(to_list)) return {};
  if (to_list == list) {
    // An unchanged word gives no edits, just as a refusal does, so the result alone does not tell
    // the two apart.
    if (at->is(Kind::String) && at->text == word) return {};
    return {replaced(*at, json_string(word))};
  }
  std::vector<TextEdit> edits = remove_test(root, list, index);
  std::vector<TextEdit> added = add_test(text, root, to_list, word);
  // With no place to add the word the removal is dropped too, or the word would be lost.
  if (added.empty()) return {};
  edits.insert(edits.end(), added.begin(), added.end());
  return edits;
}

}  // namespace quillmap

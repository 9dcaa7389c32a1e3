#include "format/source_tree.hpp"

#include <array>
#include <utility>

#include "format/byte_source.hpp"
#include "format/json_reader.hpp"

namespace quillmap::format {

namespace {

// How many levels of arrays and objects are opened below the document: a transition's sweep
// written as an object is the deepest part of a machine, four levels down.
constexpr int kLevels = 5;

class TreeReader {
 public:
  TreeReader(std::string_view json, JsonReader& reader, const std::vector<bool>* wanted)
      : json_(json), reader_(reader), wanted_(wanted) {}

  TreeValue document() {
    if (reader_.peek_value() != '{') {
      if (reader_.peek_value() != '[') return skipped();
      TreeValue root = opened(TreeValue::Kind::Array);
      reader_.read_array("", [&](JsonReader::Elements& elements) {
        while (elements.next()) {
          root.items.push_back(root.items.size() == 3 ? transitions() : value(kLevels - 1));
        }
      });
      root.end = at_reader();
      return root;
    }
    // The members the reader skips are skipped here too, as leniently as it skips them, but for
    // the tests, which our tools read and edit.
    constexpr std::array<std::string_view, 5> kParts = {"states", "accept", "start", "transitions",
                                                        "tests"};
    TreeValue root = opened(TreeValue::Kind::Object);
    reader_.read_object("", [&](JsonReader::Members& members) {
      std::size_t after = root.begin + 1;
      std::string key;
      while (members.next_key(key)) {
        TreeMember& member = root.members.emplace_back();
        member.key_begin = json_.find('"', after);
        member.key_end = at_reader();
        members.colon();
        bool part = false;
        for (const std::string_view name : kParts) part = part || key == name;
        member.value = !part                  ? skipped()
                       : key == "transitions" ? transitions()
                                              : value(kLevels - 1);
        member.key = std::move(key);
        after = member.value.end;
      }
    });
    root.end = at_reader();
    return root;
  }

 private:
  // The transitions, those not wanted as opaque values.
  TreeValue transitions() {
    if (reader_.peek_value() != '[') return skipped();
    TreeValue node = opened(TreeValue::Kind::Array);
    reader_.read_array("", [&](JsonReader::Elements& elements) {
      while (elements.next()) {
        const std::size_t index = node.items.size();
        const bool wanted = wanted_ == nullptr || (index < wanted_->size() && (*wanted_)[index]);
        node.items.push_back(wanted ? value(kLevels - 2) : skipped());
      }
    });
    node.end = at_reader();
    return node;
  }

  // The text is in memory, so every offset into it fits a size.
  std::size_t at_reader() const { return static_cast<std::size_t>(reader_.offset()); }

  TreeValue opened(TreeValue::Kind kind) {
    TreeValue node;
    node.kind = kind;
    node.begin = static_cast<std::size_t>(reader_.value_start().begin);
    return node;
  }

  TreeValue skipped() {
    const int byte = reader_.peek_value();
    TreeValue node = opened(byte == 'n' ? TreeValue::Kind::Null : TreeValue::Kind::Other);
    reader_.skip_value();
    node.end = at_reader();
    return node;
  }

  TreeValue value(int levels) {
    const int byte = reader_.peek_value();
    if (byte == '"') {
      TreeValue node = opened(TreeValue::Kind::String);
      reader_.read_string(node.text, "a string");
      node.end = at_reader();
      return node;
    }
    if (levels == 0 || (byte != '[' && byte != '{')) return skipped();
    if (byte == '[') {
      TreeValue node = opened(TreeValue::Kind::Array);
      reader_.read_array("", [&](JsonReader::Elements& elements) {
        while (elements.next()) node.items.push_back(value(levels - 1));
      });
      node.end = at_reader();
      return node;
    }
    TreeValue node = opened(TreeValue::Kind::Object);
    reader_.read_object("", [&](JsonReader::Members& members) {
      // A key follows the opening brace or the previous value, past white space and a comma.
      std::size_t after = node.begin + 1;
      std::string key;
      while (members.next_key(key)) {
        TreeMember& member = node.members.emplace_back();
        member.key_begin = json_.find('"', after);
        member.key_end = at_reader();
        member.key = std::move(key);
        members.colon();
        member.value = value(levels - 1);
        after = member.value.end;
      }
    });
    node.end = at_reader();
    return node;
  }

  std::string_view json_;
  JsonReader& reader_;
  const std::vector<bool>* wanted_;
};

}  // namespace

const TreeMember* TreeValue::member(std::string_view key) const {
  for (auto it = members.rbegin(); it != members.rend(); ++it) {
    if (it->key == key) return &*it;
  }
  return nullptr;
}

std::optional<TreeValue> read_source_tree(std::string_view json,
                                          const std::vector<bool>* transitions) {
  MemorySource source(json);
  JsonReader reader(source);
  try {
    TreeValue root = TreeReader(json, reader, transitions).document();
    reader.expect_end_of_input();
    return root;
  } catch (const ReadFailure&) {
    return std::nullopt;
  }
}

}  // namespace quillmap::format

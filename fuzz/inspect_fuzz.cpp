// inspect_machine beside render_machine, and the map it gives held to the document it gives.
//
// Properties: inspect_machine fails exactly when render_machine fails, with the same failure
// (kind, message, line, column and span), and otherwise gives render_machine's document byte
// for byte. The map agrees with that document:
// - the document has one `d` attribute; every part's path run (states, start, transitions) is a
//   slice of its value that starts with `M`, and the non-empty runs, in the order states, start,
//   transitions, joined by single spaces, are the whole value. A part that put no instruction
//   on the path would get an empty run [o, o), o being where the next part's data starts (or
//   the value's end), and an empty run is accepted anywhere in the value; every part draws at
//   least its first move today, so none comes up;
// - the map's texts are the root element's <text> children, one each, in document order, with
//   the anchor the element's x and y give (to the two decimals written) and the rotation its
//   transform writes exactly (0 for a text that is not turned);
// - every text index of a state, a transition and the start names one of those <text>
//   children;
// - the view box is the four numbers of the viewBox attribute;
// - every warning's state and transition indices lie within the map's states and transitions.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <quillmap/quillmap.hpp>
#include <string>
#include <string_view>
#include <system_error>
#include <variant>
#include <vector>

#include "fuzz_check.hpp"
#include "text/char_conversion.hpp"

namespace quillmap::fuzz {
namespace {

bool same_span(const std::optional<Span>& a, const std::optional<Span>& b) {
  if (a.has_value() != b.has_value()) return false;
  return !a ||
         (a->begin == b->begin && a->end == b->end && a->line == b->line && a->column == b->column);
}

bool same_failure(const Failure& a, const Failure& b) {
  return a.kind == b.kind && a.message == b.message && a.line == b.line && a.column == b.column &&
         same_span(a.span, b.span);
}

struct Attribute {
  std::string_view name;
  std::string_view value;
};

struct Element {
  std::string_view name;
  std::vector<Attribute> attributes;

  std::optional<std::string_view> attribute(std::string_view wanted) const {
    for (const Attribute& a : attributes) {
      if (a.name == wanted) return a.value;
    }
    return std::nullopt;
  }
};

// The root element and its children, read from the tags alone. Text content never holds a
// '<' (the document writes it as an entity), so every '<' begins a tag; a drawn name may hold
// control characters, which the tags pass over as they are.
struct Tree {
  Element root;
  std::vector<Element> children;
};

class TagReader {
 public:
  explicit TagReader(std::string_view text) : text_(text) {}

  Tree read() {
    Tree tree;
    int depth = 0;
    bool root_seen = false;
    while ((pos_ = text_.find('<', pos_)) != std::string_view::npos) {
      ++pos_;
      if (pos_ < text_.size() && text_[pos_] == '/') {
        pos_ = text_.find('>', pos_);
        check(pos_ != std::string_view::npos && depth > 0, "an end tag closes an element", text_);
        --depth;
        continue;
      }
      bool closed = false;
      Element element = start_tag(closed);
      if (depth == 0) {
        check(!root_seen, "the document has one root element", text_);
        root_seen = true;
        tree.root = std::move(element);
      } else if (depth == 1) {
        tree.children.push_back(std::move(element));
      }
      if (!closed) ++depth;
    }
    check(root_seen && depth == 0, "the root element is closed", text_);
    return tree;
  }

 private:
  Element start_tag(bool& closed) {
    Element element;
    element.name = word();
    for (;;) {
      while (pos_ < text_.size() && text_[pos_] == ' ') ++pos_;
      check(pos_ < text_.size(), "a start tag ends", text_);
      if (text_[pos_] == '>') break;
      if (text_.substr(pos_, 2) == "/>") {
        closed = true;
        ++pos_;
        break;
      }
      Attribute attribute;
      attribute.name = word();
      check(!attribute.name.empty() && text_.substr(pos_, 2) == "=\"",
            "an attribute is name=\"value\"", text_.substr(pos_));
      pos_ += 2;
      const std::size_t end = text_.find('"', pos_);
      check(end != std::string_view::npos, "an attribute value ends", text_);
      attribute.value = text_.substr(pos_, end - pos_);
      pos_ = end + 1;
      element.attributes.push_back(attribute);
    }
    ++pos_;
    return element;
  }

  std::string_view word() {
    const std::size_t begin = pos_;
    while (pos_ < text_.size() && text_[pos_] != ' ' && text_[pos_] != '=' && text_[pos_] != '>' &&
           text_[pos_] != '/')
      ++pos_;
    return text_.substr(begin, pos_ - begin);
  }

  std::string_view text_;
  std::size_t pos_ = 0;
};

double number(std::string_view& text, std::string_view what) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  double value = 0;
  const auto result = text::from_chars(text.data(), text.data() + text.size(), value);
  check(result.ec == std::errc(), what, text);
  text.remove_prefix(static_cast<std::size_t>(result.ptr - text.data()));
  return value;
}

double only_number(std::string_view text, std::string_view what) {
  const double value = number(text, what);
  check(text.empty(), what, text);
  return value;
}

// A value written with two decimals from `exact`: within half a hundredth, and what the
// decimals can hold where the number is large.
bool written_from(double written, double exact) {
  return std::abs(written - exact) <= 0.005 + 1e-9 + std::abs(exact) * 1e-15;
}

// A part's path run, [begin, end) of the path data `d`.
void check_path(std::uint64_t begin, std::uint64_t end, std::string_view d, std::string_view part) {
  check(begin <= end && end <= d.size(), "a path run lies within the path data",
        std::string(part) + " [" + std::to_string(begin) + ", " + std::to_string(end) + ") of " +
            std::to_string(d.size()));
  if (begin == end) return;
  check(d[begin] == 'M', "a path run starts with an absolute move",
        std::string(part) + ": " + std::string(d.substr(begin, end - begin)));
}

void check_texts(const TextIndices& texts, const std::vector<bool>& is_text,
                 std::string_view part) {
  for (const std::uint64_t index : texts) {
    check(index < is_text.size() && is_text[index],
          "a part's text index names a <text> child of the root",
          std::string(part) + ": " + std::to_string(index));
  }
}

void check_map(const Inspection& inspection) {
  const Tree tree = TagReader(inspection.svg).read();
  check(tree.root.name == "svg", "the root element is svg", inspection.svg);

  std::optional<std::string_view> d;
  std::size_t d_count = 0;
  const auto count_d = [&](const Element& element) {
    if (const auto value = element.attribute("d")) {
      d = value;
      ++d_count;
    }
  };
  count_d(tree.root);
  for (const Element& child : tree.children) count_d(child);
  check(d_count == 1, "the document has one d attribute", inspection.svg);
  const DrawingMap& map = inspection.map;

  std::string joined;
  const auto take_path = [&](const auto& path, std::string_view part) {
    check_path(path.begin, path.end, *d, part);
    if (path.begin == path.end) return;
    if (!joined.empty()) joined += ' ';
    joined += d->substr(path.begin, path.end - path.begin);
  };
  for (const MappedState& state : map.states) take_path(state.path, "state " + state.name);
  take_path(map.start.path, "start");
  for (const MappedTransition& transition : map.transitions) {
    take_path(transition.path, "transition " + std::to_string(transition.index));
  }
  check(joined == *d, "the path runs joined by spaces are the path data",
        joined + "\n" + std::string(*d));

  // The map's texts, one for each <text> child in order.
  std::vector<bool> is_text(tree.children.size(), false);
  std::size_t k = 0;
  for (std::size_t index = 0; index < tree.children.size(); ++index) {
    const Element& child = tree.children[index];
    if (child.name != "text") continue;
    is_text[index] = true;
    check(k < map.texts.size(), "every <text> child is in the map's texts", inspection.svg);
    const MappedText& text = map.texts[k++];
    check(text.index == index, "the map's texts are the <text> children in order",
          std::to_string(text.index) + " for child " + std::to_string(index));
    const auto x = child.attribute("x");
    const auto y = child.attribute("y");
    check(x && y, "a text element has x and y", inspection.svg);
    const double written_x = only_number(*x, "a text's x is a number");
    const double written_y = only_number(*y, "a text's y is a number");
    check(written_from(written_x, text.anchor.x) && written_from(written_y, text.anchor.y),
          "a text's anchor is its x and y", std::string(*x) + " " + std::string(*y));
    double rotation = 0;
    if (const auto transform = child.attribute("transform")) {
      std::string_view turn = *transform;
      check(turn.starts_with("rotate("), "a text's transform is a rotation", turn);
      turn.remove_prefix(7);
      rotation = number(turn, "a rotation's angle is a number");
    }
    check(text.rotation == rotation, "a text's rotation is the one its transform writes",
          std::to_string(text.rotation) + " for " + std::to_string(rotation));
  }
  check(k == map.texts.size(), "the map's texts are no more than the <text> children",
        std::to_string(map.texts.size()) + " for " + std::to_string(k));

  for (const MappedState& state : map.states) check_texts(state.texts, is_text, state.name);
  check_texts(map.start.texts, is_text, "start");
  for (const MappedTransition& transition : map.transitions) {
    check_texts(transition.texts, is_text, "transition " + std::to_string(transition.index));
  }

  const auto box = tree.root.attribute("viewBox");
  check(box.has_value(), "the root has a viewBox", inspection.svg);
  std::string_view numbers = *box;
  const ViewBox written{number(numbers, "the viewBox holds four numbers"),
                        number(numbers, "the viewBox holds four numbers"),
                        number(numbers, "the viewBox holds four numbers"),
                        number(numbers, "the viewBox holds four numbers")};
  check(numbers.empty(), "the viewBox holds four numbers", *box);
  check(written.x == map.view_box.x && written.y == map.view_box.y &&
            written.width == map.view_box.width && written.height == map.view_box.height,
        "the map's view box is the viewBox", *box);

  for (const Warning& warning : inspection.warnings) {
    for (const std::uint64_t state : warning.states) {
      check(state < map.states.size(), "a warning's state is in the map", warning.message);
    }
    for (const std::uint64_t transition : warning.transitions) {
      check(transition < map.transitions.size(), "a warning's transition is in the map",
            warning.message);
    }
  }
}

}  // namespace
}  // namespace quillmap::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quillmap;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const Result rendered = render_machine(input);
  const InspectionResult inspected = inspect_machine(input);
  if (const auto* failure = std::get_if<Failure>(&rendered)) {
    const auto* also = std::get_if<Failure>(&inspected);
    fuzz::check(also != nullptr, "inspect_machine fails where render_machine fails",
                failure->message);
    fuzz::check(fuzz::same_failure(*failure, *also), "inspect_machine fails as render_machine",
                failure->message + "\n" + also->message);
    return 0;
  }
  const auto* inspection = std::get_if<Inspection>(&inspected);
  if (inspection == nullptr) {
    fuzz::property_broken("inspect_machine draws where render_machine draws",
                          std::get<Failure>(inspected).message);
  }
  fuzz::check(inspection->svg == std::get<std::string>(rendered),
              "inspect_machine's document is render_machine's");
  fuzz::check_map(*inspection);
  return 0;
}

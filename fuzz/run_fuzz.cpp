// The whole run in-process: specification bytes in, document or failure message out, no file
// touched.
//
// Properties: a failure is one of the run's own messages; a document has a viewBox of positive
// finite width and height, is well-formed XML whenever the drawn names and labels hold no
// control characters, and comes out byte for byte the same when the input is drawn again.
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "diagram/svg.hpp"
#include "fuzz_check.hpp"
#include "run.hpp"
#include "format/byte_source.hpp"
#include "format/state_machine.hpp"
#include "xml_check.hpp"

namespace quillmap::fuzz {
namespace {

struct Drawn {
  std::optional<std::string> failure;
  std::string document;
  bool plain_text = true;  // no drawn name or label holds a control character
};

// C0 and C1 controls and DEL, and the two code points XML rejects outright.
bool holds_control(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    const std::uint32_t code = next_code_point(text, at);
    if (code < 0x20 || (code >= 0x7F && code <= 0x9F) || code == 0xFFFE || code == 0xFFFF)
      return true;
  }
  return false;
}

bool drawn_text_is_plain(const format::StateMachine& machine) {
  for (const format::Row& row : machine.states) {
    for (const format::Cell& cell : row) {
      if (cell && holds_control(*cell)) return false;
    }
  }
  for (const format::Transition& transition : machine.transitions) {
    const std::string& label =
        std::visit([](const auto& t) -> const std::string& { return t.label; }, transition);
    if (holds_control(label)) return false;
  }
  return true;
}

Drawn draw(std::string_view input) {
  format::MemorySource source(input);
  format::StateMachine machine;
  diagram::Svg canvas;
  Drawn drawn;
  drawn.failure = draw_machine(source, machine, canvas);
  if (drawn.failure) return drawn;
  drawn.plain_text = drawn_text_is_plain(machine);
  drawn.document = render_document(canvas);
  check(render_document(canvas) == drawn.document, "rendering one canvas twice gives one text");
  return drawn;
}

void check_failure(const std::string& message) {
  constexpr std::string_view kPrefixes[] = {
      "Malformed machine specification: ", "Unknown start state '", "Unknown end state '",
      "Unknown state '"};
  bool known = false;
  for (const std::string_view prefix : kPrefixes) {
    known = known || (message.starts_with(prefix) && message.size() > prefix.size());
  }
  check(known, "a failed run ends with one of its own messages", message);
}

double parse_number(std::string_view& text) {
  double value = 0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  check(result.ec == std::errc(), "the viewBox holds four numbers", text);
  text.remove_prefix(static_cast<std::size_t>(result.ptr - text.data()));
  if (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  return value;
}

void check_document(const Drawn& drawn) {
  const std::string& document = drawn.document;
  constexpr std::string_view kOpening = "<svg viewBox=\"";
  check(document.starts_with(kOpening) && document.ends_with("</svg>"),
        "the document is one svg element", document);
  std::string_view box(document);
  box.remove_prefix(kOpening.size());
  box = box.substr(0, box.find('"'));
  const std::string_view whole_box = box;
  parse_number(box);
  parse_number(box);
  const double width = parse_number(box);
  const double height = parse_number(box);
  check(box.empty(), "the viewBox holds four numbers", whole_box);
  check(std::isfinite(width) && std::isfinite(height) && width > 0 && height > 0,
        "the viewBox has positive width and height", whole_box);
  check(document.find('\n') == std::string::npos || !drawn.plain_text, "the document is one line",
        document);
  if (drawn.plain_text) {
    const std::string fault = XmlCheck(document).fault();
    check(fault.empty(), "the document is well-formed XML", fault + "\n" + document);
  }
}

}  // namespace
}  // namespace quillmap::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quillmap;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const fuzz::Drawn first = fuzz::draw(input);
  const fuzz::Drawn second = fuzz::draw(input);
  fuzz::check(first.failure == second.failure && first.document == second.document,
              "drawing the same input twice gives the same bytes");
  if (first.failure) {
    fuzz::check_failure(*first.failure);
  } else {
    fuzz::check_document(first);
  }
  return 0;
}

// The whole run in-process: specification bytes in, document or failure message out, no file
// touched.
//
// Properties: a failure is one of the run's own messages; a document has a viewBox of positive
// finite width and height, is well-formed XML whenever the drawn names and labels hold no
// control characters, and comes out byte for byte the same when the input is drawn again.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "api/drawing.hpp"
#include "diagram/document.hpp"
#include "format/byte_source.hpp"
#include "format/state_machine.hpp"
#include "fuzz_check.hpp"
#include "text/char_conversion.hpp"
#include "xml_check.hpp"

namespace quillmap::fuzz {
namespace {

struct Drawn {
  std::optional<Failure> failure;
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
  for (const format::NameIndex cell : machine.cells) {
    if (cell != format::kNoName && holds_control(machine.name(cell))) return false;
  }
  for (const format::Transition& transition : machine.transitions) {
    if (holds_control(transition.label)) return false;
  }
  return true;
}

Drawn draw(std::string_view input) {
  format::MemorySource source(input);
  format::StateMachine machine;
  diagram::Svg canvas(platform_system());
  Drawn drawn;
  drawn.failure = draw_machine(source, machine, canvas);
  if (drawn.failure) return drawn;
  drawn.plain_text = drawn_text_is_plain(machine);
  drawn.document = render_document(diagram::Svg(canvas));
  check(render_document(std::move(canvas)) == drawn.document,
        "rendering one canvas twice gives one text");
  return drawn;
}

// A reader's failure is of the specification kind, and carries its position exactly when the
// message ends with it; a name that the grid lacks is of the unknown-state kind, unpositioned.
void check_failure(const Failure& failure) {
  const std::string& message = failure.message;
  constexpr std::string_view kReaderPrefix = "Malformed machine specification: ";
  constexpr std::string_view kNamePrefixes[] = {"Unknown start state '", "Unknown end state '",
                                                "Unknown state '"};
  bool name = false;
  for (const std::string_view prefix : kNamePrefixes) name = name || message.starts_with(prefix);
  if (failure.kind == FailureKind::UnknownState) {
    check(name && !failure.line && !failure.column, "an unknown state is named, unpositioned",
          message);
    return;
  }
  check(failure.kind == FailureKind::Specification && message.starts_with(kReaderPrefix) &&
            message.size() > kReaderPrefix.size(),
        "a failed run ends with one of its own messages", message);
  check(failure.line.has_value() == failure.column.has_value(),
        "a position has a line and a column", message);
  if (failure.line) {
    const std::string place =
        " at line " + std::to_string(*failure.line) + " column " + std::to_string(*failure.column);
    check(*failure.line > 0 && message.ends_with(place), "the message ends with its position",
          message);
  }
}

double parse_number(std::string_view& text) {
  double value = 0;
  const auto result = text::from_chars(text.data(), text.data() + text.size(), value);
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
  const auto same = [](const Failure& a, const Failure& b) {
    return a.kind == b.kind && a.message == b.message && a.line == b.line && a.column == b.column;
  };
  fuzz::check(first.failure.has_value() == second.failure.has_value() &&
                  (!first.failure || same(*first.failure, *second.failure)) &&
                  first.document == second.document,
              "drawing the same input twice gives the same bytes");
  // The library's one call gives what its steps give.
  const Result whole = render_machine(input);
  if (const auto* failure = std::get_if<Failure>(&whole)) {
    fuzz::check(first.failure && same(*failure, *first.failure),
                "render_machine fails as the steps do", failure->message);
  } else {
    fuzz::check(!first.failure && std::get<std::string>(whole) == first.document,
                "render_machine draws what the steps draw");
  }
  if (first.failure) {
    fuzz::check_failure(*first.failure);
  } else {
    fuzz::check_document(first);
  }
  return 0;
}

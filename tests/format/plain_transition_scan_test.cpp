// The one-pass scan of plainly written transitions: what it takes, and that it takes nothing
// of anything else, so the general reading sees the object untouched.
#include "format/plain_transition_scan.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "diagram/system.hpp"
#include "format/byte_source.hpp"

namespace quillmap::format {
namespace {

std::string shown(const StateMachine& machine, const Transition& t) {
  const std::string from(machine.name(t.from));
  const std::string to(machine.name(t.to));
  const std::string label(t.label);
  switch (t.variant) {
    case Variant::Straight:
      return "straight " + from + " " + to + " " + label;
    case Variant::Arc:
      return "arc " + from + " " + to + " " + label +
             (t.sweep() == Sweep::Clockwise ? " clockwise" : " anti-clockwise");
    case Variant::SelfArc:
      break;
  }
  return "self-arc " + from + " " + label + (t.position() == Position::Top ? " top" : " bottom");
}

struct ScanCase {
  std::string_view object;
  std::string_view scanned;  // the transition read, or empty when the scan gives up
};

TEST(PlainTransitionScan, TakesPlainObjectsWholeAndNothingOfTheRest) {
  const ScanCase cases[] = {
      {R"({"type":"straight","from":"a","to":"b","label":"x"})", "straight a b x"},
      {R"({ "type" : "arc" ,"to":"b",	"sweep": "clockwise", "label": "", "from": "a" })",
       "arc a b  clockwise"},
      {R"({"type": "arc", "from": "a", "to": "b", "label": "x", "sweep": "anti-clockwise"})",
       "arc a b x anti-clockwise"},
      {R"({"type": "self-arc", "state": "s", "label": "l", "position": "bottom"})",
       "self-arc s l bottom"},
      {R"({"type": "self-arc", "position": "top", "label": "l", "state": "s"})",
       "self-arc s l top"},
      {R"({"type":"straight","from":"a state of many words","to":"b","label":"~ [ ] !"})",
       "straight a state of many words b ~ [ ] !"},
      // Each of these is left to the general reading.
      {"{\"type\": \"straight\", \"from\": \"a state of many \x80words\", \"to\": \"b\", "
       "\"label\": \"x\"}",
       ""},
      {R"({"type": "straight", "from": "a", "to": "b", "label": "a label \"quoted\" at last"})",
       ""},
      {R"({"from": "a", "type": "straight", "to": "b", "label": "x"})", ""},
      {R"({"type": "straight", "from": "a", "to": "b", "label": "\u00e9"})", ""},
      {"{\"type\": \"straight\", \"from\": \"a\", \"to\": \"b\", \"label\": \"\xc3\xa9\"}", ""},
      {"{\"type\": \"straight\", \"from\": \"a\", \"to\": \"b\", \"label\": \"\x7f\"}", ""},
      {"{\"type\": \"straight\",\n\"from\": \"a\", \"to\": \"b\", \"label\": \"x\"}", ""},
      {R"({"type": "straight", "from": "a", "to": "b", "label": "x", "note": "n"})", ""},
      {R"({"type": "straight", "from": "a", "to": "b", "label": "x", "sweep": "clockwise"})", ""},
      {R"({"type": "straight", "from": "a", "to": "b", "from": "c", "label": "x"})", ""},
      {R"({"type": "straight", "from": "a", "to": "b"})", ""},
      {R"({"type": "straight", "from": 1, "to": "b", "label": "x"})", ""},
      {R"({"type": "Arc", "from": "a", "to": "b", "label": "x", "sweep": "clockwise"})", ""},
      {R"({"type": "arc", "from": "a", "to": "b", "label": "x", "sweep": "left"})", ""},
      {R"({"type": "arc", "from": "a", "to": "b", "label": "x", "sweep": {"clockwise": null}})",
       ""},
      {R"({"type": "self-arc", "state": "s", "label": "l", "position": "up"})", ""},
      {R"({"type": "straight", "from": "a", "to": "b", "label": "x",})", ""},
      {R"({"type": "straight", "from": "a", "to": "b", "label": "x")", ""},
      {R"({"type": "straight", "from": "a", "to": "b", "label": "x)", ""},
      {R"({})", ""},
  };
  for (const ScanCase& c : cases) {
    const std::string text = std::string(c.object) + " ]";
    MemorySource source(text);
    JsonReader reader(source);
    ASSERT_EQ(reader.peek_value(), '{') << c.object;
    const std::uint64_t column = reader.column();
    MachineBuilder builder(diagram::System{});
    const bool scanned = scan_plain_transition(reader, builder);
    const StateMachine machine = builder.finish();
    const std::vector<Transition>& transitions = machine.transitions;
    ASSERT_EQ(scanned, !c.scanned.empty()) << c.object;
    if (scanned) {
      ASSERT_EQ(transitions.size(), 1u) << c.object;
      EXPECT_EQ(shown(machine, transitions[0]), c.scanned) << c.object;
      EXPECT_EQ(reader.column(), c.object.size()) << c.object;
      EXPECT_EQ(reader.peek_value(), ']') << c.object;
    } else {
      EXPECT_TRUE(transitions.empty()) << c.object;
      EXPECT_EQ(reader.column(), column) << c.object;
      EXPECT_EQ(reader.peek_value(), '{') << c.object;
    }
  }
}

}  // namespace
}  // namespace quillmap::format

#include "diagram/input_warnings.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "format/machine_reader.hpp"
#include "format/transition_names.hpp"
#include "text/control_escapes.hpp"
#include "text/similarity.hpp"

namespace quillmap::diagram {

namespace {

Span to_span(const format::SourceSpan& span) {
  return Span{span.begin, span.end, span.line, span.column};
}

// Members of the document that quillmap skips on purpose: a schema's own keywords, which the
// machine format's schema invites, and "tests", which belongs to the tools that run a machine.
constexpr std::array<std::string_view, 3> kKnownSkipped = {"tests", "$schema", "$comment"};

void unknown_accept(const format::StateMachine& machine, const format::SourceSpans& spans,
                    std::vector<Warning>& out) {
  if (spans.accept.empty()) return;
  // A name written twice is one accepting state: one warning, at its first string. The
  // strings are recorded as the machine lists them.
  std::vector<bool> warned(machine.names.size(), false);
  const std::size_t count = std::min(spans.accept.size(), machine.accept.size());
  for (std::size_t i = 0; i < count; ++i) {
    const format::SourceSpans::AcceptName& accepted = spans.accept[i];
    const format::NameIndex name = machine.accept[i];
    if (machine.is_state(name) || warned[name]) continue;
    warned[name] = true;
    std::string message = "the accepting state '";
    text::append_escaping_controls(message, accepted.name);
    message += "' is in no cell: add it to the grid, or remove it from \"accept\"";
    out.push_back(
        Warning{WarningKind::UnknownAccept, std::move(message), to_span(accepted.span), {}, {}});
  }
}

// What a transition of each variant is called in a message, indexed by format::Variant.
constexpr std::array<std::string_view, 3> kVariantWords = {"a straight arrow", "an arc", "a loop"};

// The names an object of that variant reads: "type" and its fields.
std::vector<std::string_view> member_names(format::Variant variant) {
  const format::VariantForm& form = format::form_of(variant);
  std::vector<std::string_view> names{"type"};
  for (std::size_t i = 0; i < form.field_count; ++i) names.push_back(form.fields[i].name);
  return names;
}

// The variant that reads `key` as well as every member of `variant`, which "type" alone turns
// it into: an arc for a straight arrow's "sweep".
std::optional<format::Variant> wider_variant(format::Variant variant, std::string_view key) {
  for (std::size_t v = 0; v < format::kVariantForms.size(); ++v) {
    const auto wider = static_cast<format::Variant>(v);
    if (wider == variant || format::field_index(wider, key) == format::form_of(wider).field_count) {
      continue;
    }
    const format::VariantForm& form = format::form_of(variant);
    bool reads_all = true;
    for (std::size_t i = 0; i < form.field_count; ++i) {
      reads_all = reads_all && format::field_index(wider, form.fields[i].name) !=
                                   format::form_of(wider).field_count;
    }
    if (reads_all) return wider;
  }
  return std::nullopt;
}

void append_member(std::string& message, std::string_view key) {
  message += '"';
  text::append_escaping_controls_and_quotes(message, key);
  message += '"';
}

std::string unknown_member_message(const format::StateMachine& machine,
                                   const format::SourceSpans::SkippedMember& skipped) {
  std::string message = "the member ";
  append_member(message, skipped.key);
  message += " is not one quillmap reads";
  std::vector<std::string_view> known;
  std::optional<format::Variant> variant;
  if (skipped.transition) {
    variant = machine.transitions[*skipped.transition].variant;
    message += " in ";
    message += kVariantWords[static_cast<std::size_t>(*variant)];
    known = member_names(*variant);
  } else {
    known.assign(format::kMachineMemberNames.begin(), format::kMachineMemberNames.end());
    known.insert(known.end(), kKnownSkipped.begin(), kKnownSkipped.end());
  }
  if (const std::optional<std::size_t> near = text::most_similar(skipped.key, known)) {
    message += ": did you mean ";
    append_member(message, known[*near]);
    message += '?';
  } else if (const std::optional<format::Variant> wider =
                 variant ? wider_variant(*variant, skipped.key) : std::nullopt) {
    message += ": use \"type\": \"";
    message += format::form_of(*wider).name;
    message += "\", or remove it";
  } else {
    message += ": remove it";
  }
  return message;
}

void unknown_member(const format::StateMachine& machine, const format::SourceSpans& spans,
                    std::vector<Warning>& out) {
  std::vector<const format::SourceSpans::SkippedMember*> members;
  for (const format::SourceSpans::SkippedMember& skipped : spans.skipped) {
    const bool known = !skipped.transition && std::find(kKnownSkipped.begin(), kKnownSkipped.end(),
                                                        skipped.key) != kKnownSkipped.end();
    if (!known) members.push_back(&skipped);
  }
  // The reader meets the document's members around the transitions; theirs, with no
  // transition to list, come first.
  std::stable_partition(members.begin(), members.end(),
                        [](const auto* skipped) { return !skipped->transition; });
  for (const format::SourceSpans::SkippedMember* skipped : members) {
    std::vector<std::uint64_t> transitions;
    if (skipped->transition) transitions.push_back(*skipped->transition);
    out.push_back(Warning{WarningKind::UnknownMember,
                          unknown_member_message(machine, *skipped),
                          to_span(skipped->span),
                          {},
                          std::move(transitions)});
  }
}

}  // namespace

std::vector<Warning> find_input_warnings(const format::StateMachine& machine,
                                         const format::SourceSpans& spans) {
  std::vector<Warning> found;
  unknown_accept(machine, spans, found);
  unknown_member(machine, spans, found);
  return found;
}

}  // namespace quillmap::diagram

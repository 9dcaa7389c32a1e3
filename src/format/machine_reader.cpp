#include "format/machine_reader.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <new>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "format/json_reader.hpp"
#include "format/json_value.hpp"
#include "format/plain_transition_scan.hpp"
#include "format/transition_names.hpp"
#include "format/value_description.hpp"
#include "text/control_escapes.hpp"

namespace quillmap::format {

namespace {

constexpr std::string_view kExpectedString = "a string";
constexpr std::string_view kExpectedSequence = "a sequence";

// ---- transitions ------------------------------------------------------------------------

[[noreturn]] void fail_invalid_type(const JsonValue& value, std::string_view expected) {
  std::string message = "invalid type: ";
  message += describe(value);
  message += ", expected ";
  message += expected;
  JsonReader::fail_unpositioned(std::move(message));
}

std::string with_name(std::string_view before, std::string_view name, std::string_view after) {
  std::string message(before);
  message += name;
  message += after;
  return message;
}

// Reads the object or array that starts at `open` with read(), so that a failure which stands
// for it as a whole (ReadFailure::Cover) gets its span.
template <class Read>
void covering(JsonReader& reader, const SourceSpan& open, Read&& read) {
  try {
    read();
  } catch (ReadFailure& failure) {
    reader.cover_enclosing(failure, open);
    throw;
  }
}

// A name of the input is quoted with its control characters escaped, so the message stays one
// line and cannot steer the terminal. The known names follow: "`a` or `b`", or "one of `a`,
// `b`, `c`".
template <class Names>
std::string unknown_variant(std::string_view name, const Names& known) {
  std::string message = "unknown variant `";
  text::append_escaping_controls(message, name);
  message += "`, expected ";
  if (known.size() > 2) message += "one of ";
  for (std::size_t i = 0; i < known.size(); ++i) {
    if (i != 0) message += known.size() > 2 ? ", " : " or ";
    message += '`';
    message += known[i].name;
    message += '`';
  }
  return message;
}

Variant read_variant_name(JsonReader& reader, std::string& name) {
  const SourceSpan start = reader.value_start();
  reader.read_string(name, "variant identifier");
  const std::optional<Variant> variant = variant_named(name);
  if (!variant)
    reader.fail_spanning(unknown_variant(name, kVariantForms), reader.through_here(start));
  return *variant;
}

void convert_text(JsonValue& value, std::string& into) {
  auto* text = std::get_if<std::string>(&value.data);
  if (text == nullptr) fail_invalid_type(value, kExpectedString);
  into = std::move(*text);
}

// A sweep or a position: a name, or an object whose one key is the name and whose value
// is null or {}.
template <const auto& kNames>
auto convert_choice(const JsonValue& value) {
  std::string_view name;
  const JsonValue* unit = nullptr;
  if (const auto* text = std::get_if<std::string>(&value.data)) {
    name = *text;
  } else if (const auto* object = std::get_if<JsonObject>(&value.data)) {
    if (object->size() != 1)
      JsonReader::fail_unpositioned("invalid value: map, expected map with a single key");
    name = object->front().key;
    unit = &object->front().value;
  } else {
    fail_invalid_type(value, "string or map");
  }
  const auto choice = value_named<kNames>(name);
  if (!choice) JsonReader::fail_unpositioned(unknown_variant(name, kNames));
  if (unit != nullptr) {
    const auto* object = std::get_if<JsonObject>(&unit->data);
    const bool is_unit = std::holds_alternative<std::nullptr_t>(unit->data) ||
                         (object != nullptr && object->empty());
    if (!is_unit) fail_invalid_type(*unit, "unit");
  }
  return *choice;
}

// The transition is built in its final place and its members are converted into it, so
// each text is moved once.
class TransitionBuilder {
 public:
  TransitionBuilder(Variant variant, std::vector<Transition>& transitions)
      : form_(form_of(variant)), transition_(emplace(variant, transitions)) {}

  const VariantForm& form() const { return form_; }
  bool is_set(std::size_t field) const { return set_[field]; }

  void convert(std::size_t field, JsonValue& value) {
    switch (form_.fields[field].kind) {
      case FieldKind::Text:
        convert_text(value, text(field));
        break;
      case FieldKind::Sweep:
        std::get<Arc>(transition_).sweep = convert_choice<kSweepNames>(value);
        break;
      case FieldKind::Position:
        std::get<SelfArc>(transition_).position = convert_choice<kPositionNames>(value);
        break;
    }
    set_[field] = true;
  }

 private:
  static Transition& emplace(Variant variant, std::vector<Transition>& transitions) {
    switch (variant) {
      case Variant::Straight:
        return transitions.emplace_back(std::in_place_type<Straight>);
      case Variant::Arc:
        return transitions.emplace_back(std::in_place_type<Arc>);
      case Variant::SelfArc:
        break;
    }
    return transitions.emplace_back(std::in_place_type<SelfArc>);
  }

  std::string& text(std::size_t field) {
    if (auto* straight = std::get_if<Straight>(&transition_)) {
      return field == 0 ? straight->from : field == 1 ? straight->to : straight->label;
    }
    if (auto* arc = std::get_if<Arc>(&transition_)) {
      return field == 0 ? arc->from : field == 1 ? arc->to : arc->label;
    }
    auto& self_arc = std::get<SelfArc>(transition_);
    return field == 0 ? self_arc.state : self_arc.label;
  }

  const VariantForm& form_;
  Transition& transition_;
  std::array<bool, 4> set_{};
};

// A held value's conversion fails without a span; the span is the value's.
void convert_held(TransitionBuilder& builder, std::size_t field, JsonValue& value,
                  const SourceSpan& span) {
  try {
    builder.convert(field, value);
  } catch (ReadFailure& failure) {
    if (!failure.error.span) failure.error.span = span;
    throw;
  }
}

// Where a transition's names stand: `ends` receives the spans of the held values that hold
// from and to (or the state).
using EndSpans = std::array<std::optional<SourceSpan>, 2>;

void note_end(Variant variant, std::size_t field, const SourceSpan& span, EndSpans* ends) {
  if (ends == nullptr) return;
  const std::size_t count = variant == Variant::SelfArc ? 1 : 2;
  if (field < count) (*ends)[field] = span;
}

void convert_members(Variant variant, std::span<JsonMember> held,
                     std::span<const SourceSpan> held_spans, std::span<const SourceSpan> key_spans,
                     const SourceSpan& object, std::vector<Transition>& transitions,
                     EndSpans* ends) {
  TransitionBuilder builder(variant, transitions);
  const VariantForm& form = builder.form();
  for (std::size_t i = 0; i < held.size(); ++i) {
    JsonMember& member = held[i];
    const std::size_t field = field_index(variant, member.key);
    if (field == form.field_count) continue;
    if (builder.is_set(field))
      JsonReader::fail_unpositioned(with_name("duplicate field `", member.key, "`"), key_spans[i]);
    convert_held(builder, field, member.value, held_spans[i]);
    note_end(variant, field, held_spans[i], ends);
  }
  for (std::size_t i = 0; i < form.field_count; ++i) {
    if (!builder.is_set(i))
      JsonReader::fail_unpositioned(with_name("missing field `", form.fields[i].name, "`"), object);
  }
}

void convert_elements(Variant variant, std::span<JsonValue> held,
                      std::span<const SourceSpan> held_spans, const SourceSpan& array,
                      std::vector<Transition>& transitions, EndSpans* ends) {
  TransitionBuilder builder(variant, transitions);
  const VariantForm& form = builder.form();
  const std::string count = std::to_string(form.field_count);
  for (std::size_t i = 0; i < form.field_count; ++i) {
    if (i >= held.size()) {
      JsonReader::fail_unpositioned(
          "invalid length " + std::to_string(i) + ", expected struct variant Transition::" +
              std::string(form.struct_name) + " with " + count + " elements",
          array);
    }
    convert_held(builder, i, held[i], held_spans[i]);
    note_end(variant, i, held_spans[i], ends);
  }
  if (held.size() > form.field_count) {
    JsonReader::fail_unpositioned("invalid length " + std::to_string(held.size()) + ", expected " +
                                      count + " elements in sequence",
                                  array);
  }
}

// Keeps its held members from one transition to the next, so their storage is reused.
struct TransitionReader {
  JsonReader& reader;
  SourceSpans* spans = nullptr;  // where each transition and its names stand, when recorded
  std::string name;
  JsonObject held_members;
  std::size_t held_member_count = 0;
  JsonArray held_elements;
  std::size_t held_element_count = 0;
  std::vector<SourceSpan> held_spans;      // of the held members' or elements' values
  std::vector<SourceSpan> held_key_spans;  // of the held members' keys

  // The transition's value is read to its closing brace or bracket before any held member
  // is converted; conversion failures leave without a position, for the transitions array
  // to place.
  void read_into(std::vector<Transition>& transitions) {
    const int byte = reader.peek_value();
    if (spans != nullptr) return read_recording(byte, transitions);
    if (byte == '{') {
      if (scan_plain_transition(reader, transitions)) return;
      return read_object_form<false>(transitions, nullptr);
    }
    if (byte == '[') return read_array_form(transitions, nullptr);
    reader.fail_invalid_type("internally tagged enum Transition");
  }

  void read_recording(int byte, std::vector<Transition>& transitions) {
    const SourceSpan open = reader.value_start();
    if (!spans->record_ends) {
      if (byte != '{' || !scan_plain_transition(reader, transitions)) {
        if (byte == '{') {
          read_object_form<true>(transitions, nullptr);
        } else if (byte == '[') {
          read_array_form(transitions, nullptr);
        } else {
          reader.fail_invalid_type("internally tagged enum Transition");
        }
      }
      spans->transitions.push_back(reader.through_here(open));
      return;
    }
    EndSpans& ends = spans->ends.emplace_back();
    if (byte == '{') {
      const char* const scanned = reader.scan_begin();
      PlainEnds plain;
      if (scan_plain_transition(reader, transitions, &plain)) {
        // The scanned object lies on one line within the buffer, from its opening brace on.
        for (std::size_t i = 0; i < 2; ++i) {
          const std::string_view end_name = plain.names[i];
          if (end_name.data() == nullptr) continue;
          const auto distance = static_cast<std::uint64_t>(end_name.data() - 1 - scanned) + 1;
          ends[i] = SourceSpan{open.begin + distance, open.begin + distance + end_name.size() + 2,
                               open.line, open.column + distance};
        }
      } else {
        read_object_form<true>(transitions, &ends);
      }
    } else if (byte == '[') {
      read_array_form(transitions, &ends);
    } else {
      reader.fail_invalid_type("internally tagged enum Transition");
    }
    spans->transitions.push_back(reader.through_here(open));
  }

  void hold_span(std::size_t index, const SourceSpan& start) {
    if (index == held_spans.size()) held_spans.emplace_back();
    held_spans[index] = reader.through_here(start);
  }
  void hold_key_span(std::size_t index, const SourceSpan& key) {
    if (index == held_key_spans.size()) held_key_spans.emplace_back();
    held_key_spans[index] = key;
  }

  // A recording read also keeps where each key stands, for the members it skips; the plain
  // read is compiled without any of it.
  template <bool kRecording>
  void read_object_form(std::vector<Transition>& transitions, EndSpans* ends) {
    held_member_count = 0;
    Variant variant = Variant::Straight;
    bool have_type = false;
    const SourceSpan open = reader.value_start();
    covering(reader, open, [&] {
      reader.read_object("", [&](JsonReader::Members& members) {
        // Each key is read into the next free slot; a "type" key leaves the slot free.
        for (;;) {
          if (held_member_count == held_members.size()) held_members.emplace_back();
          JsonMember& held = held_members[held_member_count];
          if (!members.next_key(held.key)) break;
          // Kept for every key: a repeated member's failure names its second key.
          hold_key_span(held_member_count, members.key_span());
          if (std::string_view(held.key) == std::string_view("type")) {
            if (have_type)
              JsonReader::fail_unpositioned("duplicate field `type`", members.key_span());
            members.colon();
            variant = read_variant_name(reader, name);
            have_type = true;
          } else {
            members.colon();
            const SourceSpan start = reader.value_start();
            reader.buffer_value_into(held.value);
            hold_span(held_member_count, start);
            ++held_member_count;
          }
        }
        if (!have_type) JsonReader::fail_covering_enclosing("missing field `type`", false);
      });
    });
    convert_members(variant, std::span(held_members).first(held_member_count),
                    std::span(held_spans).first(held_member_count),
                    std::span(held_key_spans).first(held_member_count), reader.through_here(open),
                    transitions, ends);
    if constexpr (kRecording) note_skipped(variant, transitions.size() - 1);
  }

  // The held members that are no part of the variant, which the conversion passed over.
  void note_skipped(Variant variant, std::size_t transition) {
    for (std::size_t i = 0; i < held_member_count; ++i) {
      const std::string& key = held_members[i].key;
      if (field_index(variant, key) != form_of(variant).field_count) continue;
      spans->skipped.push_back(SourceSpans::SkippedMember{key, held_key_spans[i], transition});
    }
  }

  void read_array_form(std::vector<Transition>& transitions, EndSpans* ends) {
    held_element_count = 0;
    Variant variant = Variant::Straight;
    const SourceSpan open = reader.value_start();
    covering(reader, open, [&] {
      reader.read_array("", [&](JsonReader::Elements& elements) {
        if (!elements.next()) JsonReader::fail_covering_enclosing("missing field `type`", false);
        variant = read_variant_name(reader, name);
        while (elements.next()) {
          if (held_element_count == held_elements.size()) held_elements.emplace_back();
          const SourceSpan start = reader.value_start();
          reader.buffer_value_into(held_elements[held_element_count]);
          hold_span(held_element_count, start);
          ++held_element_count;
        }
      });
    });
    convert_elements(variant, std::span(held_elements).first(held_element_count),
                     std::span(held_spans).first(held_element_count), reader.through_here(open),
                     transitions, ends);
  }
};

// ---- the document -----------------------------------------------------------------------

void read_states(JsonReader& reader, std::vector<Row>& states, SourceSpans* spans) {
  reader.read_array(kExpectedSequence, [&](JsonReader::Elements& rows) {
    while (rows.next()) {
      // Rows of a grid tend to have one length; the last one is a good guess for the next.
      const std::size_t guess = states.empty() ? 0 : states.back().size();
      Row& row = states.emplace_back();
      row.reserve(guess);
      auto* row_spans = spans != nullptr ? &spans->cells.emplace_back() : nullptr;
      reader.read_array(kExpectedSequence, [&](JsonReader::Elements& cells) {
        while (cells.next()) {
          Cell& cell = row.emplace_back(std::in_place);
          if (row_spans == nullptr) {
            if (!reader.read_optional_string(*cell, kExpectedString)) cell.reset();
            continue;
          }
          const SourceSpan start = reader.value_start();
          if (reader.read_optional_string(*cell, kExpectedString)) {
            row_spans->emplace_back(reader.through_here(start));
          } else {
            cell.reset();
            row_spans->emplace_back();
          }
        }
      });
    }
  });
}

void read_accept(JsonReader& reader, std::unordered_set<std::string>& accept, SourceSpans* spans) {
  reader.read_array(kExpectedSequence, [&](JsonReader::Elements& names) {
    std::string name;
    while (names.next()) {
      if (spans == nullptr) {
        reader.read_string(name, kExpectedString);
      } else {
        const SourceSpan start = reader.value_start();
        reader.read_string(name, kExpectedString);
        spans->accept.push_back(SourceSpans::AcceptName{name, reader.through_here(start)});
      }
      accept.insert(name);
    }
  });
}

// A transition written as an object with one-letter names, `{"type":"straight","from":"a",
// "to":"b","label":""}`, takes about fifty bytes, so an input of known size holds about as
// many transitions as its size over fifty at most, unless it writes them as arrays. Room
// for that many is reserved up front, so a list of a hundred thousand is not copied and
// faulted in afresh at every doubling; room left unused is never touched. Beyond the
// guess, or when the room cannot be had, the list grows as usual.
constexpr std::size_t kBytesPerSmallTransition = 50;
constexpr std::size_t kMostTransitionsReserved = std::size_t{1} << 20;

void reserve_transitions(std::size_t input_size, std::vector<Transition>& transitions) {
  const std::size_t guess =
      std::min(input_size / kBytesPerSmallTransition, kMostTransitionsReserved);
  if (guess <= transitions.capacity()) return;
  try {
    transitions.reserve(guess);
  } catch (const std::bad_alloc&) {
    // Growing as needed still works.
  }
}

void read_transitions(JsonReader& reader, std::vector<Transition>& transitions,
                      SourceSpans* spans) {
  reader.read_array(kExpectedSequence, [&](JsonReader::Elements& elements) {
    reserve_transitions(reader.source_size_hint(), transitions);
    TransitionReader transition{reader, spans, {}, {}, 0, {}, 0, {}, {}};
    while (elements.next()) transition.read_into(transitions);
  });
}

enum class Member { States, Accept, Start, Transitions };
constexpr const auto& kMemberNames = kMachineMemberNames;

void read_member(JsonReader& reader, std::size_t member, StateMachine& machine,
                 SourceSpans* spans) {
  switch (static_cast<Member>(member)) {
    case Member::States:
      read_states(reader, machine.states, spans);
      return;
    case Member::Accept:
      read_accept(reader, machine.accept, spans);
      return;
    case Member::Start: {
      const SourceSpan start = reader.value_start();
      reader.read_string(machine.start, kExpectedString);
      if (spans != nullptr) spans->start = reader.through_here(start);
      return;
    }
    case Member::Transitions:
      read_transitions(reader, machine.transitions, spans);
      return;
  }
}

void read_object_document(JsonReader& reader, StateMachine& machine, SourceSpans* spans) {
  const SourceSpan open = reader.value_start();
  covering(reader, open, [&] {
    reader.read_object("", [&](JsonReader::Members& members) {
      std::array<bool, 4> have{};
      std::string key;
      SourceSpan key_span;
      while (spans == nullptr ? members.next_key(key) : members.next_key(key, key_span)) {
        std::size_t member = 0;
        while (member < kMemberNames.size() && key != kMemberNames[member]) ++member;
        if (member == kMemberNames.size()) {
          if (spans == nullptr) {
            members.colon();
            reader.skip_value();
            continue;
          }
          spans->skipped.push_back(SourceSpans::SkippedMember{key, key_span, std::nullopt});
          members.colon();
          const SourceSpan value = reader.value_start();
          reader.skip_value();
          if (key == "tests" && !spans->tests) spans->tests = reader.through_here(value);
          continue;
        }
        if (have[member]) {
          JsonReader::fail_unpositioned(with_name("duplicate field `", key, "`"),
                                        members.key_span());
        }
        members.colon();
        read_member(reader, member, machine, spans);
        have[member] = true;
      }
      for (std::size_t member = 0; member < kMemberNames.size(); ++member) {
        if (!have[member]) {
          JsonReader::fail_covering_enclosing(
              with_name("missing field `", kMemberNames[member], "`"), false);
        }
      }
    });
  });
}

void read_array_document(JsonReader& reader, StateMachine& machine, SourceSpans* spans) {
  const SourceSpan open = reader.value_start();
  covering(reader, open, [&] {
    reader.read_array("", [&](JsonReader::Elements& elements) {
      for (std::size_t member = 0; member < kMemberNames.size(); ++member) {
        if (!elements.next()) {
          JsonReader::fail_covering_enclosing("invalid length " + std::to_string(member) +
                                                  ", expected struct StateMachine with 4 elements",
                                              false);
        }
        read_member(reader, member, machine, spans);
      }
    });
  });
}

SpecificationResult read_document(ByteSource& source, SourceSpans* spans) {
  JsonReader reader(source);
  try {
    StateMachine machine;
    const int byte = reader.peek_value();
    try {
      if (byte == '{') {
        read_object_document(reader, machine, spans);
      } else if (byte == '[') {
        read_array_document(reader, machine, spans);
      } else {
        reader.fail_invalid_type("struct StateMachine");
      }
    } catch (ReadFailure& failure) {
      // A read that fails in the document's own end test, or while a document that is no
      // object or array is described, has nothing around it to place it, yet it fails
      // inside the document.
      if (failure.error.line == 0) {
        failure.error.line = reader.line();
        failure.error.column = reader.column();
      }
      throw;
    }
    reader.expect_end_of_input();
    return machine;
  } catch (ReadFailure& failure) {
    return std::move(failure.error);
  }
}

}  // namespace

SpecificationResult read_specification(ByteSource& source) {
  return read_document(source, nullptr);
}

SpecificationResult read_specification(ByteSource& source, SourceSpans& spans) {
  const bool record_ends = spans.record_ends;
  spans = SourceSpans{};
  spans.record_ends = record_ends;
  return read_document(source, &spans);
}

}  // namespace quillmap::format

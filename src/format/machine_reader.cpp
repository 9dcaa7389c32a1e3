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

[[noreturn]] void fail_with_name(std::string_view before, std::string_view name,
                                 std::string_view after) {
  std::string message(before);
  message += name;
  message += after;
  JsonReader::fail_unpositioned(std::move(message));
}

// A name of the input is quoted with its control characters escaped, so the message stays one
// line and cannot steer the terminal. The known names follow: "`a` or `b`", or "one of `a`,
// `b`, `c`".
template <class Names>
std::string unknown_variant(std::string_view name, const Names& known) {
  std::string message = "unknown variant `";
  append_escaping_controls(message, name);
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
  reader.read_string(name, "variant identifier");
  const std::optional<Variant> variant = variant_named(name);
  if (!variant) reader.fail(unknown_variant(name, kVariantForms));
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

void convert_members(Variant variant, std::span<JsonMember> held,
                     std::vector<Transition>& transitions) {
  TransitionBuilder builder(variant, transitions);
  const VariantForm& form = builder.form();
  for (JsonMember& member : held) {
    const std::size_t field = field_index(variant, member.key);
    if (field == form.field_count) continue;
    if (builder.is_set(field)) fail_with_name("duplicate field `", member.key, "`");
    builder.convert(field, member.value);
  }
  for (std::size_t i = 0; i < form.field_count; ++i) {
    if (!builder.is_set(i)) fail_with_name("missing field `", form.fields[i].name, "`");
  }
}

void convert_elements(Variant variant, std::span<JsonValue> held,
                      std::vector<Transition>& transitions) {
  TransitionBuilder builder(variant, transitions);
  const VariantForm& form = builder.form();
  const std::string count = std::to_string(form.field_count);
  for (std::size_t i = 0; i < form.field_count; ++i) {
    if (i >= held.size()) {
      JsonReader::fail_unpositioned("invalid length " + std::to_string(i) +
                                    ", expected struct variant Transition::" +
                                    std::string(form.struct_name) + " with " + count + " elements");
    }
    builder.convert(i, held[i]);
  }
  if (held.size() > form.field_count) {
    JsonReader::fail_unpositioned("invalid length " + std::to_string(held.size()) + ", expected " +
                                  count + " elements in sequence");
  }
}

// Keeps its held members from one transition to the next, so their storage is reused.
struct TransitionReader {
  JsonReader& reader;
  std::string name;
  JsonObject held_members;
  std::size_t held_member_count = 0;
  JsonArray held_elements;
  std::size_t held_element_count = 0;

  // The transition's value is read to its closing brace or bracket before any held member
  // is converted; conversion failures leave without a position, for the transitions array
  // to place.
  void read_into(std::vector<Transition>& transitions) {
    const int byte = reader.peek_value();
    if (byte == '{') {
      if (scan_plain_transition(reader, transitions)) return;
      return read_object_form(transitions);
    }
    if (byte == '[') return read_array_form(transitions);
    reader.fail_invalid_type("internally tagged enum Transition");
  }

  void read_object_form(std::vector<Transition>& transitions) {
    held_member_count = 0;
    Variant variant = Variant::Straight;
    bool have_type = false;
    reader.read_object("", [&](JsonReader::Members& members) {
      // Each key is read into the next free slot; a "type" key leaves the slot free.
      for (;;) {
        if (held_member_count == held_members.size()) held_members.emplace_back();
        JsonMember& held = held_members[held_member_count];
        if (!members.next_key(held.key)) break;
        if (std::string_view(held.key) == std::string_view("type")) {
          if (have_type) JsonReader::fail_unpositioned("duplicate field `type`");
          members.colon();
          variant = read_variant_name(reader, name);
          have_type = true;
        } else {
          members.colon();
          reader.buffer_value_into(held.value);
          ++held_member_count;
        }
      }
      if (!have_type) JsonReader::fail_unpositioned("missing field `type`");
    });
    convert_members(variant, std::span(held_members).first(held_member_count), transitions);
  }

  void read_array_form(std::vector<Transition>& transitions) {
    held_element_count = 0;
    Variant variant = Variant::Straight;
    reader.read_array("", [&](JsonReader::Elements& elements) {
      if (!elements.next()) JsonReader::fail_unpositioned("missing field `type`");
      variant = read_variant_name(reader, name);
      while (elements.next()) {
        if (held_element_count == held_elements.size()) held_elements.emplace_back();
        reader.buffer_value_into(held_elements[held_element_count++]);
      }
    });
    convert_elements(variant, std::span(held_elements).first(held_element_count), transitions);
  }
};

// ---- the document -----------------------------------------------------------------------

void read_states(JsonReader& reader, std::vector<Row>& states) {
  reader.read_array(kExpectedSequence, [&](JsonReader::Elements& rows) {
    while (rows.next()) {
      // Rows of a grid tend to have one length; the last one is a good guess for the next.
      const std::size_t guess = states.empty() ? 0 : states.back().size();
      Row& row = states.emplace_back();
      row.reserve(guess);
      reader.read_array(kExpectedSequence, [&](JsonReader::Elements& cells) {
        while (cells.next()) {
          Cell& cell = row.emplace_back(std::in_place);
          if (!reader.read_optional_string(*cell, kExpectedString)) cell.reset();
        }
      });
    }
  });
}

void read_accept(JsonReader& reader, std::unordered_set<std::string>& accept) {
  reader.read_array(kExpectedSequence, [&](JsonReader::Elements& names) {
    std::string name;
    while (names.next()) {
      reader.read_string(name, kExpectedString);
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

void read_transitions(JsonReader& reader, std::vector<Transition>& transitions) {
  reader.read_array(kExpectedSequence, [&](JsonReader::Elements& elements) {
    reserve_transitions(reader.source_size_hint(), transitions);
    TransitionReader transition{reader, {}, {}, 0, {}, 0};
    while (elements.next()) transition.read_into(transitions);
  });
}

enum class Member { States, Accept, Start, Transitions };
constexpr std::array<std::string_view, 4> kMemberNames = {"states", "accept", "start",
                                                          "transitions"};

void read_member(JsonReader& reader, std::size_t member, StateMachine& machine) {
  switch (static_cast<Member>(member)) {
    case Member::States:
      read_states(reader, machine.states);
      return;
    case Member::Accept:
      read_accept(reader, machine.accept);
      return;
    case Member::Start:
      reader.read_string(machine.start, kExpectedString);
      return;
    case Member::Transitions:
      read_transitions(reader, machine.transitions);
      return;
  }
}

void read_object_document(JsonReader& reader, StateMachine& machine) {
  reader.read_object("", [&](JsonReader::Members& members) {
    std::array<bool, 4> have{};
    std::string key;
    while (members.next_key(key)) {
      std::size_t member = 0;
      while (member < kMemberNames.size() && key != kMemberNames[member]) ++member;
      if (member == kMemberNames.size()) {
        members.colon();
        reader.skip_value();
        continue;
      }
      if (have[member]) fail_with_name("duplicate field `", key, "`");
      members.colon();
      read_member(reader, member, machine);
      have[member] = true;
    }
    for (std::size_t member = 0; member < kMemberNames.size(); ++member) {
      if (!have[member]) fail_with_name("missing field `", kMemberNames[member], "`");
    }
  });
}

void read_array_document(JsonReader& reader, StateMachine& machine) {
  reader.read_array("", [&](JsonReader::Elements& elements) {
    for (std::size_t member = 0; member < kMemberNames.size(); ++member) {
      if (!elements.next()) {
        JsonReader::fail_unpositioned("invalid length " + std::to_string(member) +
                                      ", expected struct StateMachine with 4 elements");
      }
      read_member(reader, member, machine);
    }
  });
}

}  // namespace

SpecificationResult read_specification(ByteSource& source) {
  JsonReader reader(source);
  try {
    StateMachine machine;
    const int byte = reader.peek_value();
    try {
      if (byte == '{') {
        read_object_document(reader, machine);
      } else if (byte == '[') {
        read_array_document(reader, machine);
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

}  // namespace quillmap::format

namespace quillmap::format {

SpecificationResult read_specification(ByteSource& source, SourceSpans& spans) {
  spans = SourceSpans{};
  return read_specification(source);
}

}  // namespace quillmap::format

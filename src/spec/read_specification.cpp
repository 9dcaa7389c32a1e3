#include "spec/read_specification.hpp"

#include <array>
#include <cstddef>
#include <string_view>
#include <utility>

#include "spec/json_reader.hpp"
#include "spec/json_value.hpp"
#include "spec/value_description.hpp"

namespace quillmap::spec {

std::string SpecificationError::text() const {
  if (line == 0) return message;
  return message + " at line " + std::to_string(line) + " column " + std::to_string(column);
}

namespace {

constexpr std::string_view kExpectedString = "a string";
constexpr std::string_view kExpectedSequence = "a sequence";

// ---- transitions ------------------------------------------------------------------------

enum class Variant { Straight, Arc, SelfArc };
enum class FieldKind { Text, Sweep, Position };

struct Field {
  std::string_view name;
  FieldKind kind;
};

struct VariantForm {
  std::string_view struct_name;  // as in "struct variant Transition::Arc"
  std::array<Field, 4> fields;
  std::size_t field_count;
};

constexpr VariantForm kStraightForm{
    "Straight", {{{"from", FieldKind::Text}, {"to", FieldKind::Text}, {"label", FieldKind::Text}}}, 3};
constexpr VariantForm kArcForm{"Arc",
                               {{{"from", FieldKind::Text},
                                 {"to", FieldKind::Text},
                                 {"label", FieldKind::Text},
                                 {"sweep", FieldKind::Sweep}}},
                               4};
constexpr VariantForm kSelfArcForm{
    "SelfArc",
    {{{"state", FieldKind::Text}, {"label", FieldKind::Text}, {"position", FieldKind::Position}}},
    3};

const VariantForm& form_of(Variant variant) {
  switch (variant) {
    case Variant::Straight: return kStraightForm;
    case Variant::Arc: return kArcForm;
    case Variant::SelfArc: break;
  }
  return kSelfArcForm;
}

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

Variant read_variant_name(JsonReader& reader, std::string& name) {
  reader.read_string(name, "variant identifier");
  if (name == "straight") return Variant::Straight;
  if (name == "arc") return Variant::Arc;
  if (name == "self-arc") return Variant::SelfArc;
  std::string message = "unknown variant `" + name + "`, expected one of `straight`, `arc`, `self-arc`";
  reader.fail(message);
}

// The members of one transition, filled from its held values.
struct Slots {
  std::array<std::string, 3> texts;
  std::uint8_t choice = 0;
  std::array<bool, 4> set{};
};

void convert_text(JsonValue& value, std::string& into) {
  auto* text = std::get_if<std::string>(&value.data);
  if (text == nullptr) fail_invalid_type(value, kExpectedString);
  into = std::move(*text);
}

// A sweep or a position: a name, or an object whose one key is the name and whose value
// is null or {}.
std::uint8_t convert_choice(const JsonValue& value, FieldKind kind) {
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
  std::uint8_t choice = 0;
  if (kind == FieldKind::Sweep) {
    if (name == "anti-clockwise") {
      choice = static_cast<std::uint8_t>(Sweep::AntiClockwise);
    } else if (name == "clockwise") {
      choice = static_cast<std::uint8_t>(Sweep::Clockwise);
    } else {
      fail_with_name("unknown variant `", name, "`, expected `anti-clockwise` or `clockwise`");
    }
  } else {
    if (name == "top") {
      choice = static_cast<std::uint8_t>(Position::Top);
    } else if (name == "bottom") {
      choice = static_cast<std::uint8_t>(Position::Bottom);
    } else {
      fail_with_name("unknown variant `", name, "`, expected `top` or `bottom`");
    }
  }
  if (unit != nullptr) {
    const auto* object = std::get_if<JsonObject>(&unit->data);
    const bool is_unit = std::holds_alternative<std::nullptr_t>(unit->data) ||
                         (object != nullptr && object->empty());
    if (!is_unit) fail_invalid_type(*unit, "unit");
  }
  return choice;
}

void convert_field(const Field& field, std::size_t index, JsonValue& value, Slots& slots) {
  if (field.kind == FieldKind::Text) {
    convert_text(value, slots.texts[index]);
  } else {
    slots.choice = convert_choice(value, field.kind);
  }
  slots.set[index] = true;
}

Transition build(Variant variant, Slots& slots) {
  auto& t = slots.texts;
  switch (variant) {
    case Variant::Straight: return Straight{std::move(t[0]), std::move(t[1]), std::move(t[2])};
    case Variant::Arc:
      return Arc{std::move(t[0]), std::move(t[1]), std::move(t[2]), static_cast<Sweep>(slots.choice)};
    case Variant::SelfArc: break;
  }
  return SelfArc{std::move(t[0]), std::move(t[1]), static_cast<Position>(slots.choice)};
}

Transition convert_members(Variant variant, JsonObject& held) {
  const VariantForm& form = form_of(variant);
  Slots slots;
  for (JsonMember& member : held) {
    for (std::size_t i = 0; i < form.field_count; ++i) {
      if (member.key != form.fields[i].name) continue;
      if (slots.set[i]) fail_with_name("duplicate field `", member.key, "`");
      convert_field(form.fields[i], i, member.value, slots);
      break;
    }
  }
  for (std::size_t i = 0; i < form.field_count; ++i) {
    if (!slots.set[i]) fail_with_name("missing field `", form.fields[i].name, "`");
  }
  return build(variant, slots);
}

Transition convert_elements(Variant variant, JsonArray& held) {
  const VariantForm& form = form_of(variant);
  const std::string count = std::to_string(form.field_count);
  Slots slots;
  for (std::size_t i = 0; i < form.field_count; ++i) {
    if (i >= held.size()) {
      JsonReader::fail_unpositioned("invalid length " + std::to_string(i) +
                                    ", expected struct variant Transition::" +
                                    std::string(form.struct_name) + " with " + count + " elements");
    }
    convert_field(form.fields[i], i, held[i], slots);
  }
  if (held.size() > form.field_count) {
    JsonReader::fail_unpositioned("invalid length " + std::to_string(held.size()) + ", expected " +
                                  count + " elements in sequence");
  }
  return build(variant, slots);
}

// Reuses its buffers from one transition to the next.
struct TransitionReader {
  JsonReader& reader;
  std::string key;
  std::string name;
  JsonObject held_members;
  JsonArray held_elements;

  // The transition's value is read to its closing brace or bracket before any held member
  // is converted; conversion failures leave without a position, for the transitions array
  // to place.
  Transition read() {
    const int byte = reader.peek_value();
    if (byte == '{') return read_object_form();
    if (byte == '[') return read_array_form();
    reader.fail_invalid_type("internally tagged enum Transition");
  }

  Transition read_object_form() {
    held_members.clear();
    Variant variant = Variant::Straight;
    bool have_type = false;
    reader.read_object("", [&](JsonReader::Members& members) {
      while (members.next_key(key)) {
        if (key == "type") {
          if (have_type) JsonReader::fail_unpositioned("duplicate field `type`");
          members.colon();
          variant = read_variant_name(reader, name);
          have_type = true;
        } else {
          members.colon();
          held_members.push_back(JsonMember{key, reader.buffer_value()});
        }
      }
      if (!have_type) JsonReader::fail_unpositioned("missing field `type`");
    });
    return convert_members(variant, held_members);
  }

  Transition read_array_form() {
    held_elements.clear();
    Variant variant = Variant::Straight;
    reader.read_array("", [&](JsonReader::Elements& elements) {
      if (!elements.next()) JsonReader::fail_unpositioned("missing field `type`");
      variant = read_variant_name(reader, name);
      while (elements.next()) held_elements.push_back(reader.buffer_value());
    });
    return convert_elements(variant, held_elements);
  }
};

// ---- the document -----------------------------------------------------------------------

void read_states(JsonReader& reader, std::vector<Row>& states) {
  reader.read_array(kExpectedSequence, [&](JsonReader::Elements& rows) {
    while (rows.next()) {
      Row& row = states.emplace_back();
      reader.read_array(kExpectedSequence, [&](JsonReader::Elements& cells) {
        while (cells.next()) {
          std::string name;
          if (reader.read_optional_string(name, kExpectedString)) {
            row.emplace_back(std::move(name));
          } else {
            row.emplace_back(std::nullopt);
          }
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

void read_transitions(JsonReader& reader, std::vector<Transition>& transitions) {
  reader.read_array(kExpectedSequence, [&](JsonReader::Elements& elements) {
    TransitionReader transition{reader, {}, {}, {}, {}};
    while (elements.next()) transitions.push_back(transition.read());
  });
}

enum class Member { States, Accept, Start, Transitions };
constexpr std::array<std::string_view, 4> kMemberNames = {"states", "accept", "start",
                                                          "transitions"};

void read_member(JsonReader& reader, std::size_t member, StateMachine& machine) {
  switch (static_cast<Member>(member)) {
    case Member::States: read_states(reader, machine.states); return;
    case Member::Accept: read_accept(reader, machine.accept); return;
    case Member::Start: reader.read_string(machine.start, kExpectedString); return;
    case Member::Transitions: read_transitions(reader, machine.transitions); return;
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

}  // namespace quillmap::spec

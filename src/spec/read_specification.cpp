#include "spec/read_specification.hpp"

#include <array>
#include <optional>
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

// Bytes that a plain string holds: printable ASCII but the quote and the backslash.
constexpr std::array<bool, 256> kPlainAscii = [] {
  std::array<bool, 256> table{};
  for (int byte = 0x20; byte < 0x7f; ++byte) table[static_cast<std::size_t>(byte)] = true;
  table['"'] = false;
  table['\\'] = false;
  return table;
}();

// Bytes passed over between tokens: JSON whitespace but the line feed, which would move
// the line.
constexpr std::array<bool, 256> kSpaceOnLine = [] {
  std::array<bool, 256> table{};
  table[' '] = true;
  table['\t'] = true;
  table['\r'] = true;
  return table;
}();

std::optional<Transition> build_plain(Variant variant, const std::array<std::string_view, 4>& v) {
  switch (variant) {
    case Variant::Straight:
      return Straight{std::string(v[0]), std::string(v[1]), std::string(v[2])};
    case Variant::Arc: {
      Sweep sweep;
      if (v[3] == "anti-clockwise") {
        sweep = Sweep::AntiClockwise;
      } else if (v[3] == "clockwise") {
        sweep = Sweep::Clockwise;
      } else {
        return std::nullopt;
      }
      return Arc{std::string(v[0]), std::string(v[1]), std::string(v[2]), sweep};
    }
    case Variant::SelfArc: break;
  }
  Position position;
  if (v[2] == "top") {
    position = Position::Top;
  } else if (v[2] == "bottom") {
    position = Position::Bottom;
  } else {
    return std::nullopt;
  }
  return SelfArc{std::string(v[0]), std::string(v[1]), position};
}

// A transition object written the plain way, as nearly all are: "type" first, then each
// member of its variant once, every value a string of printable ASCII without escapes,
// the whole object on one line within the buffer. It is scanned in one pass; anything else
// gives up before anything is taken, and the general reading starts from the same byte,
// so the outcome is always the general reading's.
std::optional<Transition> scan_plain_transition(JsonReader& reader) {
  if (!reader.may_open_nested()) return std::nullopt;
  const char* p = reader.scan_begin();
  const char* const end = reader.scan_end();
  auto skip_spaces = [&] {
    while (p != end && kSpaceOnLine[static_cast<unsigned char>(*p)]) ++p;
  };
  auto plain_string = [&](std::string_view& text) {
    if (p == end || *p != '"') return false;
    const char* const start = ++p;
    while (p != end && kPlainAscii[static_cast<unsigned char>(*p)]) ++p;
    if (p == end || *p != '"') return false;
    text = std::string_view(start, static_cast<std::size_t>(p - start));
    ++p;
    return true;
  };
  auto member = [&](std::string_view& key, std::string_view& value) {
    skip_spaces();
    if (!plain_string(key)) return false;
    skip_spaces();
    if (p == end || *p != ':') return false;
    ++p;
    skip_spaces();
    return plain_string(value);
  };

  std::string_view key;
  std::string_view value;
  if (!member(key, value) || key != "type") return std::nullopt;
  Variant variant;
  if (value == "straight") {
    variant = Variant::Straight;
  } else if (value == "arc") {
    variant = Variant::Arc;
  } else if (value == "self-arc") {
    variant = Variant::SelfArc;
  } else {
    return std::nullopt;
  }
  const VariantForm& form = form_of(variant);
  std::array<std::string_view, 4> values;
  std::array<bool, 4> set{};
  std::size_t members = 0;
  for (;;) {
    skip_spaces();
    if (p == end) return std::nullopt;
    if (*p == '}') {
      ++p;
      break;
    }
    if (*p != ',') return std::nullopt;
    ++p;
    if (!member(key, value)) return std::nullopt;
    std::size_t field = 0;
    while (field < form.field_count && key != form.fields[field].name) ++field;
    if (field == form.field_count || set[field]) return std::nullopt;
    set[field] = true;
    values[field] = value;
    ++members;
  }
  // Each field at most once and no other member, so the count tells that none is missing.
  if (members != form.field_count) return std::nullopt;
  std::optional<Transition> transition = build_plain(variant, values);
  if (transition) reader.take_scanned(p);
  return transition;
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
    if (byte == '{') {
      if (std::optional<Transition> plain = scan_plain_transition(reader)) {
        return std::move(*plain);
      }
      return read_object_form();
    }
    if (byte == '[') return read_array_form();
    reader.fail_invalid_type("internally tagged enum Transition");
  }

  // When "type" is the first member, as it almost always is, every later member is
  // converted as soon as it is read instead of being held: a string for a text field goes
  // straight into its slot. The outcome is that of holding everything and converting in
  // member order afterwards: the first conversion failure is kept and raised only once
  // the object has been read to its end, so a malformed member after it still wins.
  Transition read_object_form() {
    held_members.clear();
    Variant variant = Variant::Straight;
    bool have_type = false;
    bool converting = false;
    Slots slots;
    std::optional<ReadFailure> conversion_failure;
    reader.read_object("", [&](JsonReader::Members& members) {
      bool first = true;
      while (members.next_key(key)) {
        if (key == "type") {
          if (have_type) JsonReader::fail_unpositioned("duplicate field `type`");
          members.colon();
          variant = read_variant_name(reader, name);
          have_type = true;
          converting = first;
        } else if (converting) {
          members.colon();
          convert_member_now(form_of(variant), slots, conversion_failure);
        } else {
          members.colon();
          held_members.push_back(JsonMember{key, reader.buffer_value()});
        }
        first = false;
      }
      if (!have_type) JsonReader::fail_unpositioned("missing field `type`");
    });
    if (!converting) return convert_members(variant, held_members);
    if (conversion_failure) throw *conversion_failure;
    const VariantForm& form = form_of(variant);
    for (std::size_t i = 0; i < form.field_count; ++i) {
      if (!slots.set[i]) fail_with_name("missing field `", form.fields[i].name, "`");
    }
    return build(variant, slots);
  }

  // The value of the member named `key`, read as buffer_value would read it.
  void convert_member_now(const VariantForm& form, Slots& slots,
                          std::optional<ReadFailure>& conversion_failure) {
    std::size_t field = 0;
    while (field < form.field_count && key != form.fields[field].name) ++field;
    if (field == form.field_count || conversion_failure) {
      (void)reader.buffer_value();
      return;
    }
    if (slots.set[field]) {
      (void)reader.buffer_value();
      conversion_failure = ReadFailure{{"duplicate field `" + key + "`", 0, 0}};
      return;
    }
    if (form.fields[field].kind == FieldKind::Text && reader.peek_value() == '"') {
      reader.read_string(slots.texts[field], kExpectedString);
      slots.set[field] = true;
      return;
    }
    JsonValue value = reader.buffer_value();
    try {
      convert_field(form.fields[field], field, value, slots);
    } catch (ReadFailure& failure) {
      conversion_failure = std::move(failure);
    }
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
    if (byte == '{') {
      read_object_document(reader, machine);
    } else if (byte == '[') {
      read_array_document(reader, machine);
    } else {
      reader.fail_invalid_type("struct StateMachine");
    }
    reader.expect_end_of_input();
    return machine;
  } catch (ReadFailure& failure) {
    return std::move(failure.error);
  }
}

}  // namespace quillmap::spec

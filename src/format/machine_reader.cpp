/*
 * Reads a state machine specification from JSON and feeds it to a MachineBuilder, whose finish()
 * gives the result. The document is an object or an array of four members, and read_member sends
 * the value of each to its own reading function. A transition goes first to a quick scanner; when
 * that gives up, its members are held as JsonValues, since the type that says what they mean may
 * come last, and are converted once its value has been read to the end. Errors travel as a thrown
 * ReadFailure, gaining a span and a position on the way out, and read_document turns them into the
 * returned error. A null SourceSpans pointer means that nothing is recorded about where things
 * stand.
 */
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
  // The reader has already passed a held value, so this failure leaves with no line, column or
  // span. convert_held adds the span, and the read_array around the transitions adds the line and
  // column.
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
    // By now read_array or read_object has run its end test, so the reader stands past what could
    // be read of the value, and the span can reach from `open` to there. The failure is caught by
    // reference, so the rethrown one carries the change.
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

// Reads the value of "type" into `name`, a buffer the caller reuses, and looks it up. The start is
// taken before the string is read, so the span of an unknown name includes both quotes.
Variant read_variant_name(JsonReader& reader, std::string& name) {
  const SourceSpan start = reader.value_start();
  reader.read_string(name, "variant identifier");
  const std::optional<Variant> variant = variant_named(name);
  if (!variant)
    reader.fail_spanning(unknown_variant(name, kVariantForms), reader.through_here(start));
  return *variant;
}

// The reference points into `value`, so it must be used before that held value is overwritten by
// the next transition.
const std::string& text_of(const JsonValue& value) {
  const auto* text = std::get_if<std::string>(&value.data);
  if (text == nullptr) fail_invalid_type(value, kExpectedString);
  return *text;
}

// A sweep or a position: a name, or an object whose one key is the name and whose value
// is null or {}.
template <const auto& kNames>
auto convert_choice(const JsonValue& value) {
  // For a known name x, "x", {"x": null} and {"x": {}} give the same choice, while {"x": 1} and
  // {"x": []} fail. `name` is a view into `value`, and `unit` stays null for the plain string
  // form.
  std::string_view name;
  const JsonValue* unit = nullptr;
  if (const auto* text = std::get_if<std::string>(&value.data)) {
    name = *text;
  } else if (const auto* object = std::get_if<JsonObject>(&value.data)) {
    // JsonObject keeps repeated keys, so {"x": null, "x": null} has size 2 and fails here, as {}
    // does with size 0.
    if (object->size() != 1)
      JsonReader::fail_unpositioned("invalid value: map, expected map with a single key");
    name = object->front().key;
    unit = &object->front().value;
  } else {
    fail_invalid_type(value, "string or map");
  }
  // The name is tested before the value beside it, so {"bad": 1} is reported as an unknown variant
  // and not as a wrong type.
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

// The transition is added first and its members are converted into it: the ends' names to
// their indices, the label into the machine's bytes.
class TransitionBuilder {
 public:
  // The transition joins the machine before anything is converted. A conversion that fails leaves
  // it partly filled, which has no effect on the result, because read_document then drops the
  // machine and returns the error.
  TransitionBuilder(Variant variant, MachineBuilder& machine)
      : form_(form_of(variant)), machine_(machine), transition_(machine.transition(variant)) {}

  const VariantForm& form() const { return form_; }
  bool is_set(std::size_t field) const { return set_[field]; }

  // `field` must be below the form's field_count, since it indexes the form's fields and set_ with
  // no check. The callers see to this before they call.
  void convert(std::size_t field, JsonValue& value) {
    switch (form_.fields[field].kind) {
      case FieldKind::Text:
        text(field, text_of(value));
        break;
      case FieldKind::Sweep:
        // Sweeps and positions share `turn`; the variant's form tells which set of names the
        // stored number belongs to.
        transition_.turn = static_cast<std::uint8_t>(convert_choice<kSweepNames>(value));
        break;
      case FieldKind::Position:
        transition_.turn = static_cast<std::uint8_t>(convert_choice<kPositionNames>(value));
        break;
    }
    // Set only after the conversion has succeeded. convert_members relies on it to find repeated
    // and missing fields.
    set_[field] = true;
  }

 private:
  // Fields 0 and 1 are from and to, or a self-loop's state and its label; the label of the
  // others is field 2.
  void text(std::size_t field, std::string_view text) {
    const bool loop = transition_.variant == Variant::SelfArc;
    if (field == 0) {
      transition_.from = machine_.name(text, true);
      // A self-loop has one state, so its single name fills both ends.
      if (loop) transition_.to = transition_.from;
    } else if (field == 1 && !loop) {
      transition_.to = machine_.name(text, true);
    } else {
      // The text belongs to a held value whose storage the next transition reuses, so the label
      // has to be kept in the machine.
      transition_.label = machine_.keep(text);
    }
  }

  const VariantForm& form_;
  MachineBuilder& machine_;
  Transition& transition_;
  // One flag per field, so a form can have at most four fields.
  std::array<bool, 4> set_{};
};

// A held value's conversion fails without a span; the span is the value's.
void convert_held(TransitionBuilder& builder, std::size_t field, JsonValue& value,
                  const SourceSpan& span) {
  try {
    builder.convert(field, value);
  } catch (ReadFailure& failure) {
    // A span that is already there is left alone. Line and column stay 0, which is the sign by
    // which position_after knows that it still has to set them.
    if (!failure.error.span) failure.error.span = span;
    throw;
  }
}

// Where a transition's names stand: `ends` receives the spans of the held values that hold
// from and to (or the state).
using EndSpans = std::array<std::optional<SourceSpan>, 2>;

// For a self-loop only field 0 is an end, so the second entry stays empty; field 1 is then the
// label. For the other variants fields 0 and 1 are both ends.
void note_end(Variant variant, std::size_t field, const SourceSpan& span, EndSpans* ends) {
  if (ends == nullptr) return;
  const std::size_t count = variant == Variant::SelfArc ? 1 : 2;
  if (field < count) (*ends)[field] = span;
}

// Converts in document order, so the first fault in the text is the one reported, and looks for
// missing fields only after that, in the order of the form. The three spans run in parallel: entry
// i of each belongs to the same member.
void convert_members(Variant variant, std::span<JsonMember> held,
                     std::span<const SourceSpan> held_spans, std::span<const SourceSpan> key_spans,
                     const SourceSpan& object, MachineBuilder& machine, EndSpans* ends) {
  TransitionBuilder builder(variant, machine);
  const VariantForm& form = builder.form();
  for (std::size_t i = 0; i < held.size(); ++i) {
    JsonMember& member = held[i];
    const std::size_t field = field_index(variant, member.key);
    // field_index gives field_count for a key the variant does not have. Such a member is passed
    // over without an error; note_skipped repeats this test to record it.
    if (field == form.field_count) continue;
    // With "from" given twice, the first value is converted and the second key fails here, before
    // its value is looked at. The "type" key is not among the held members, so its repetition is
    // caught while reading.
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

// The elements are matched to the form's fields by place alone. The type name that opened the
// array is not among them and does not count in the reported lengths.
void convert_elements(Variant variant, std::span<JsonValue> held,
                      std::span<const SourceSpan> held_spans, const SourceSpan& array,
                      MachineBuilder& machine, EndSpans* ends) {
  TransitionBuilder builder(variant, machine);
  const VariantForm& form = builder.form();
  const std::string count = std::to_string(form.field_count);
  for (std::size_t i = 0; i < form.field_count; ++i) {
    // The length is tested inside the loop, so a wrong element is reported before a missing one.
    // With three fields and one element held, element 0 is converted and i = 1 fails with "invalid
    // length 1".
    if (i >= held.size()) {
      JsonReader::fail_unpositioned(
          "invalid length " + std::to_string(i) + ", expected struct variant Transition::" +
              std::string(form.struct_name) + " with " + count + " elements",
          array);
    }
    convert_held(builder, i, held[i], held_spans[i]);
    note_end(variant, i, held_spans[i], ends);
  }
  // Surplus elements are reported only after the expected ones have been converted: five held for
  // three fields gives "invalid length 5, expected 3 elements in sequence".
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
  // Storage for the type's name, reused by every transition that is read in full.
  std::string name;
  JsonObject held_members;
  // The vectors only grow. Slots from this count on hold leftovers of earlier members or
  // transitions, so the conversion is given just the first held_member_count of them;
  // held_element_count does the same for the array form.
  std::size_t held_member_count = 0;
  JsonArray held_elements;
  std::size_t held_element_count = 0;
  std::vector<SourceSpan> held_spans;      // of the held members' or elements' values
  std::vector<SourceSpan> held_key_spans;  // of the held members' keys

  // The transition's value is read to its closing brace or bracket before any held member
  // is converted; conversion failures leave without a position, for the transitions array
  // to place.
  void read_into(MachineBuilder& machine) {
    // The first byte must have been looked at before the scanner runs, because the scanner works
    // on the buffered bytes after it.
    const int byte = reader.peek_value();
    if (spans != nullptr) return read_recording(byte, machine);
    if (byte == '{') {
      // A scan that gives up has taken nothing, so the full read starts again from the same
      // opening brace.
      if (scan_plain_transition(reader, machine)) return;
      return read_object_form<false>(machine, nullptr);
    }
    if (byte == '[') return read_array_form(machine, nullptr);
    reader.fail_invalid_type("internally tagged enum Transition");
  }

  void read_recording(int byte, MachineBuilder& machine) {
    // value_start() takes no byte, so the scanner and the full read both still find the opening
    // byte waiting.
    const SourceSpan open = reader.value_start();
    if (!spans->record_ends) {
      if (byte != '{' || !scan_plain_transition(reader, machine)) {
        if (byte == '{') {
          read_object_form<true>(machine, nullptr);
        } else if (byte == '[') {
          read_array_form(machine, nullptr);
        } else {
          reader.fail_invalid_type("internally tagged enum Transition");
        }
      }
      // Added after the transition has been read, when its end is known. Transitions are recorded
      // in the order in which they are read.
      spans->transitions.push_back(reader.through_here(open));
      return;
    }
    // The reference stays valid through the read, as nothing else is added to spans->ends until
    // the next transition.
    EndSpans& ends = spans->ends.emplace_back();
    if (byte == '{') {
      // Taken before the scan, which moves the start of the buffer past the object. It points at
      // the byte after the opening brace.
      const char* const scanned = reader.scan_begin();
      PlainEnds plain;
      if (scan_plain_transition(reader, machine, &plain)) {
        // The scanned object lies on one line within the buffer, from its opening brace on.
        for (std::size_t i = 0; i < 2; ++i) {
          const std::string_view end_name = plain.names[i];
          // A null pointer marks an end the scanner did not give. An empty name has a pointer and
          // still gets a span, of its two quotes.
          if (end_name.data() == nullptr) continue;
          // The distance from the opening brace to the name's opening quote; the final 1 is the
          // brace itself. In {"from":"A", the quote is 7 bytes after `scanned`, so the distance is
          // 8, and the span runs from 8 to 8 + 1 + 2 = 11, just past the closing quote.
          const auto distance = static_cast<std::uint64_t>(end_name.data() - 1 - scanned) + 1;
          ends[i] = SourceSpan{open.begin + distance, open.begin + distance + end_name.size() + 2,
                               open.line, open.column + distance};
        }
      } else {
        read_object_form<true>(machine, &ends);
      }
    } else if (byte == '[') {
      read_array_form(machine, &ends);
    } else {
      reader.fail_invalid_type("internally tagged enum Transition");
    }
    spans->transitions.push_back(reader.through_here(open));
  }

  // Slots are filled from 0 upwards without gaps, so `index` is at most the size and one new entry
  // is enough.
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
  void read_object_form(MachineBuilder& machine, EndSpans* ends) {
    held_member_count = 0;
    // A placeholder that is not used: without a type the read fails before convert_members is
    // reached.
    Variant variant = Variant::Straight;
    bool have_type = false;
    const SourceSpan open = reader.value_start();
    covering(reader, open, [&] {
      // The expected text is empty because the callers have already seen the opening brace, so the
      // wrong kind cannot arise here.
      reader.read_object("", [&](JsonReader::Members& members) {
        // Each key is read into the next free slot; a "type" key leaves the slot free.
        for (;;) {
          // The slot must exist before the key is known, since the key is read right into it. At
          // the closing brace it is left uncounted.
          if (held_member_count == held_members.size()) held_members.emplace_back();
          JsonMember& held = held_members[held_member_count];
          if (!members.next_key(held.key)) break;
          // Kept for every key: a repeated member's failure names its second key.
          hold_key_span(held_member_count, members.key_span());
          // held_member_count does not move for this key, so the next key overwrites the slot.
          if (std::string_view(held.key) == std::string_view("type")) {
            // A repeated type fails at once, with its value unread. Other repeated keys wait for
            // convert_members, because whether they matter depends on the variant.
            if (have_type)
              JsonReader::fail_unpositioned("duplicate field `type`", members.key_span());
            members.colon();
            variant = read_variant_name(reader, name);
            have_type = true;
          } else {
            members.colon();
            // Taken after the colon, so that the span starts at the value and not at the space
            // before it.
            const SourceSpan start = reader.value_start();
            reader.buffer_value_into(held.value);
            hold_span(held_member_count, start);
            ++held_member_count;
          }
        }
        // Tested inside the body, so that the failure passes through read_object and covering()
        // and receives the span of the whole object.
        if (!have_type) JsonReader::fail_covering_enclosing("missing field `type`", false);
      });
    });
    // The object is closed by now, so through_here(open) spans it from brace to brace.
    convert_members(variant, std::span(held_members).first(held_member_count),
                    std::span(held_spans).first(held_member_count),
                    std::span(held_key_spans).first(held_member_count), reader.through_here(open),
                    machine, ends);
    // The conversion has just added its transition as the last one, so its index is the count less
    // one.
    if constexpr (kRecording) note_skipped(variant, machine.transition_count() - 1);
  }

  // The held members that are no part of the variant, which the conversion passed over.
  void note_skipped(Variant variant, std::size_t transition) {
    for (std::size_t i = 0; i < held_member_count; ++i) {
      const std::string& key = held_members[i].key;
      if (field_index(variant, key) != form_of(variant).field_count) continue;
      spans->skipped.push_back(SourceSpans::SkippedMember{key, held_key_spans[i], transition});
    }
  }

  void read_array_form(MachineBuilder& machine, EndSpans* ends) {
    held_element_count = 0;
    Variant variant = Variant::Straight;
    const SourceSpan open = reader.value_start();
    covering(reader, open, [&] {
      // The type must be the first element. All later elements are held, surplus ones too, so that
      // convert_elements can report the true length.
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
                     machine, ends);
  }
};

// ---- the document -----------------------------------------------------------------------

void read_states(JsonReader& reader, MachineBuilder& machine, SourceSpans* spans) {
  std::string name;
  reader.read_array(kExpectedSequence, [&](JsonReader::Elements& rows) {
    // Reserved once the opening bracket is certain, and from the size of the whole input, which is
    // 0 when not known beforehand.
    machine.reserve_names(reader.source_size_hint());
    while (rows.next()) {
      // An entry is made for an empty row too, so the index of a row in the machine and in
      // spans->cells agree. The pointer is used only until the next row adds its entry.
      auto* row_spans = spans != nullptr ? &spans->cells.emplace_back() : nullptr;
      reader.read_array(kExpectedSequence, [&](JsonReader::Elements& cells) {
        while (cells.next()) {
          if (row_spans == nullptr) {
            if (reader.read_optional_string(name, kExpectedString)) {
              machine.named_cell(name);
            } else {
              machine.empty_cell();
            }
            continue;
          }
          const SourceSpan start = reader.value_start();
          if (reader.read_optional_string(name, kExpectedString)) {
            machine.cell(machine.name(name));
            row_spans->emplace_back(reader.through_here(start));
          } else {
            machine.cell(kNoName);
            // A null cell gets an empty entry, so the index within row_spans stays the column.
            row_spans->emplace_back();
          }
        }
      });
      machine.end_row();
    }
  });
}

void read_accept(JsonReader& reader, MachineBuilder& machine, SourceSpans* spans) {
  // In an object document "accept" may stand before "states", so names are handed to the builder
  // without waiting for the states to be read. A repeated name is recorded each time it occurs.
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
      machine.accept(machine.name(name));
    }
  });
}

void read_transitions(JsonReader& reader, MachineBuilder& machine, SourceSpans* spans) {
  reader.read_array(kExpectedSequence, [&](JsonReader::Elements& elements) {
    machine.reserve_transitions(reader.source_size_hint());
    // One reader serves the whole array, which is what lets the held storage be reused. The
    // initializers are positional and must follow the order of the fields in TransitionReader.
    TransitionReader transition{reader, spans, {}, {}, 0, {}, 0, {}, {}};
    while (elements.next()) transition.read_into(machine);
  });
}

// The values are indices into kMemberNames and must keep its order; the array form of the document
// also expects its elements in this order.
enum class Member { States, Accept, Start, Transitions };
constexpr const auto& kMemberNames = kMachineMemberNames;

void read_member(JsonReader& reader, std::size_t member, MachineBuilder& machine,
                 SourceSpans* spans) {
  // `member` must be a valid index into kMemberNames; read_object_document handles unknown keys
  // before it gets here.
  switch (static_cast<Member>(member)) {
    case Member::States:
      read_states(reader, machine, spans);
      return;
    case Member::Accept:
      read_accept(reader, machine, spans);
      return;
    case Member::Start: {
      const SourceSpan start = reader.value_start();
      std::string name;
      reader.read_string(name, kExpectedString);
      machine.start(machine.name(name));
      if (spans != nullptr) spans->start = reader.through_here(start);
      return;
    }
    case Member::Transitions:
      read_transitions(reader, machine, spans);
      return;
  }
}

void read_object_document(JsonReader& reader, MachineBuilder& machine, SourceSpans* spans) {
  const SourceSpan open = reader.value_start();
  covering(reader, open, [&] {
    reader.read_object("", [&](JsonReader::Members& members) {
      std::array<bool, 4> have{};
      std::string key;
      SourceSpan key_span;
      // The key's span is asked for only when recording. The duplicate test below takes it from
      // members.key_span(), which works for both.
      while (spans == nullptr ? members.next_key(key) : members.next_key(key, key_span)) {
        std::size_t member = 0;
        while (member < kMemberNames.size() && key != kMemberNames[member]) ++member;
        // An unknown member is not an error. Its value is read past at any depth, under the
        // lenient tests of skip_value().
        if (member == kMemberNames.size()) {
          if (spans == nullptr) {
            members.colon();
            reader.skip_value();
            continue;
          }
          // The empty last field says that the member belongs to the document and not to a
          // transition.
          spans->skipped.push_back(SourceSpans::SkippedMember{key, key_span, std::nullopt});
          members.colon();
          const SourceSpan value = reader.value_start();
          reader.skip_value();
          // Only the first "tests" value is noted; a repeated key is still listed among the
          // skipped members.
          if (key == "tests" && !spans->tests) spans->tests = reader.through_here(value);
          continue;
        }
        // Tested before the colon is taken, so the second value is not read into the machine.
        if (have[member]) {
          JsonReader::fail_unpositioned(with_name("duplicate field `", key, "`"),
                                        members.key_span());
        }
        members.colon();
        read_member(reader, member, machine, spans);
        have[member] = true;
      }
      // When several members are missing, the one that comes first in kMemberNames is reported.
      for (std::size_t member = 0; member < kMemberNames.size(); ++member) {
        if (!have[member]) {
          JsonReader::fail_covering_enclosing(
              with_name("missing field `", kMemberNames[member], "`"), false);
        }
      }
    });
  });
}

void read_array_document(JsonReader& reader, MachineBuilder& machine, SourceSpans* spans) {
  const SourceSpan open = reader.value_start();
  covering(reader, open, [&] {
    reader.read_array("", [&](JsonReader::Elements& elements) {
      for (std::size_t member = 0; member < kMemberNames.size(); ++member) {
        // An array of two elements fails at member = 2 with "invalid length 2". A fifth element is
        // not looked at here; it is left to the end test that read_array runs after the body.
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

// The inner try gives a position to failures that still lack one, and the outer one turns any
// ReadFailure into the returned error. Other exceptions, such as std::bad_alloc, are not caught
// here.
SpecificationResult read_document(ByteSource& source, SourceSpans* spans,
                                  const diagram::System& system) {
  JsonReader reader(source);
  try {
    MachineBuilder machine(system);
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
    // Runs before finish(), so text after the document is reported ahead of anything finish() may
    // find.
    reader.expect_end_of_input();
    return machine.finish();
  } catch (ReadFailure& failure) {
    return std::move(failure.error);
  }
}

}  // namespace

SpecificationResult read_specification(ByteSource& source, const diagram::System& system) {
  return read_document(source, nullptr, system);
}

SpecificationResult read_specification(ByteSource& source, SourceSpans& spans,
                                       const diagram::System& system) {
  // record_ends is the caller's request, kept in the same object as the results. It is saved
  // across the reset, which clears what an earlier read recorded.
  const bool record_ends = spans.record_ends;
  spans = SourceSpans{};
  spans.record_ends = record_ends;
  return read_document(source, &spans, system);
}

}  // namespace quillmap::format

// A machine with every name written out, for tests: what a machine reads as, compared whole,
// and machines put together by hand for the drawing's tests.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_set>
#include <variant>
#include <vector>

#include "diagram/system.hpp"
#include "format/state_machine.hpp"

namespace quillmap::format::testing {

// Equality goes member by member, which lets the variant of the three kinds, and a vector of it,
// be compared with == in one step.
struct Straight {
  std::string from;
  std::string to;
  std::string label;
  bool operator==(const Straight&) const = default;
};

struct Arc {
  std::string from;
  std::string to;
  std::string label;
  Sweep sweep = Sweep::AntiClockwise;
  bool operator==(const Arc&) const = default;
};

// Holds one state name instead of two: spell takes it from the transition's from, and build writes
// it to both ends.
struct SelfArc {
  std::string state;
  std::string label;
  Position position = Position::Top;
  bool operator==(const SelfArc&) const = default;
};

using SpelledTransition = std::variant<Straight, Arc, SelfArc>;
using Cell = std::optional<std::string>;
using Row = std::vector<Cell>;

// An empty optional in states is a grid cell with no state, distinct from a cell whose name is the
// empty string. The accepting names are a set, so neither their order nor a repeat shows here,
// while rows and transitions keep their order.
struct Spelled {
  std::vector<Row> states;
  std::unordered_set<std::string> accept;
  std::string start;
  std::vector<SpelledTransition> transitions;
};

inline SpelledTransition spell(const StateMachine& machine, const Transition& t) {
  const std::string from(machine.name(t.from));
  const std::string to(machine.name(t.to));
  const std::string label(t.label);
  switch (t.variant) {
    case Variant::Straight:
      return Straight{from, to, label};
    case Variant::Arc:
      return Arc{from, to, label, t.sweep()};
    case Variant::SelfArc:
      // Leaves the switch for the return below it, so the function ends in a return whatever value
      // variant holds.
      break;
  }
  return SelfArc{from, label, t.position()};
}

inline Spelled spell(const StateMachine& machine) {
  Spelled spelled;
  for (std::size_t i = 0; i < machine.row_count(); ++i) {
    Row& row = spelled.states.emplace_back();
    for (const NameIndex cell : machine.row(i)) {
      if (cell == kNoName) {
        // Adds an empty optional rather than skipping the cell, so the cells after it keep their
        // columns.
        row.emplace_back();
      } else {
        row.emplace_back(std::string(machine.name(cell)));
      }
    }
  }
  for (const NameIndex name : machine.accept) spelled.accept.emplace(machine.name(name));
  // Without a start the string stays empty, just as for a start whose name is the empty string.
  if (machine.start != kNoName) spelled.start = machine.name(machine.start);
  for (const Transition& t : machine.transitions) spelled.transitions.push_back(spell(machine, t));
  return spelled;
}

// The machine of the spelled one, its names indexed as a reader meets them: the grid, the
// accepting names, the start, the transitions.
inline StateMachine build(const Spelled& spelled) {
  MachineBuilder builder(diagram::System{});
  for (const Row& row : spelled.states) {
    for (const Cell& cell : row) builder.cell(cell ? builder.name(*cell) : kNoName);
    builder.end_row();
  }
  // The set is walked in no fixed order, so tests should not count on the indexes of accepting
  // names that the grid lacks.
  for (const std::string& name : spelled.accept) builder.accept(builder.name(name));
  builder.start(builder.name(spelled.start));
  for (const SpelledTransition& spelled_transition : spelled.transitions) {
    std::visit(
        [&](const auto& t) {
          using T = std::decay_t<decltype(t)>;
          if constexpr (std::is_same_v<T, SelfArc>) {
            // The reference is held across the calls to name and keep below, so those must not
            // move the builder's transitions.
            Transition& added = builder.transition(Variant::SelfArc);
            added.from = added.to = builder.name(t.state, true);
            added.label = builder.keep(t.label);
            // The same field takes a Position here and a Sweep for an arc below, so its meaning
            // depends on the variant.
            added.turn = static_cast<std::uint8_t>(t.position);
          } else {
            Transition& added =
                builder.transition(std::is_same_v<T, Arc> ? Variant::Arc : Variant::Straight);
            added.from = builder.name(t.from, true);
            added.to = builder.name(t.to, true);
            added.label = builder.keep(t.label);
            // Dropped at compile time for Straight, which has no sweep member.
            if constexpr (std::is_same_v<T, Arc>) added.turn = static_cast<std::uint8_t>(t.sweep);
          }
        },
        spelled_transition);
  }
  return builder.finish();
}

// The index of a name the machine holds, found by its bytes; kNoName when it holds none.
inline NameIndex index_of(const StateMachine& machine, std::string_view name) {
  for (std::size_t n = 0; n < machine.names.size(); ++n) {
    if (machine.names[n] == name) return static_cast<NameIndex>(n);
  }
  return kNoName;
}

}  // namespace quillmap::format::testing

#include "api/fixes.hpp"

#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <variant>
#include <vector>

#include "api/inspecting.hpp"
#include "api/machine_edits.hpp"
#include "api/text_edits.hpp"
#include "diagram/warnings.hpp"
#include "format/source_tree.hpp"
#include "text/control_escapes.hpp"

// The map counts parts in 64 bits, and this file indexes its lists with those counts directly.
// Where sizes are 32 bits (WebAssembly) every count still fits: a drawing of more than 2^32
// parts could not be held in that memory.
#ifdef __clang__
#pragma clang diagnostic ignored "-Wshorten-64-to-32"
#endif

namespace quillmap {

using format::TreeValue;

bool WarningIdentity::operator<(const WarningIdentity& other) const {
  return std::tie(kind, transitions, states) <
         std::tie(other.kind, other.transitions, other.states);
}

WarningIdentity identity_of(const Warning& warning, const DrawingMap& map) {
  WarningIdentity identity{warning.kind, warning.transitions, {}};
  identity.states.reserve(warning.states.size());
  for (const std::uint64_t s : warning.states) {
    if (s < map.states.size()) identity.states.push_back(map.states[s].name);
  }
  std::sort(identity.states.begin(), identity.states.end());
  return identity;
}

bool is_new(const WarningIdentity& after, const std::vector<WarningIdentity>& before) {
  if (std::binary_search(before.begin(), before.end(), after)) return false;
  if (after.kind != WarningKind::OverlappingTransitions &&
      after.kind != WarningKind::LabelOverlap) {
    return true;
  }
  const auto within = [](const auto& part, const auto& whole) {
    return std::includes(whole.begin(), whole.end(), part.begin(), part.end());
  };
  // The warnings of one kind lie together in the sorted list.
  const auto first = std::lower_bound(
      before.begin(), before.end(), after.kind,
      [](const WarningIdentity& identity, WarningKind kind) { return identity.kind < kind; });
  for (auto it = first; it != before.end() && it->kind == after.kind; ++it) {
    std::vector<std::uint64_t> transitions = it->transitions;
    std::vector<std::uint64_t> wanted = after.transitions;
    std::sort(transitions.begin(), transitions.end());
    std::sort(wanted.begin(), wanted.end());
    if (within(wanted, transitions) && within(after.states, it->states)) return false;
  }
  return true;
}

namespace {

std::uint64_t mixed(std::uint64_t x) {
  x ^= x >> 33;
  x *= 0xff51afd7ed558ccdULL;
  x ^= x >> 33;
  x *= 0xc4ceb9fe1a85ec53ULL;
  x ^= x >> 33;
  return x;
}

bool in_map(std::uint64_t s, const DrawingMap& map) {
  return s < map.states.size();
}

// A hash of what identity_of gives, made without it: the states' names are summed, so that
// their order does not count.
std::uint64_t identity_hash(const Warning& warning, const DrawingMap& map) {
  std::uint64_t hash = mixed(static_cast<std::uint64_t>(warning.kind) + 1);
  for (const std::uint64_t t : warning.transitions) hash = mixed(hash ^ t) + 1;
  std::uint64_t names = 0;
  for (const std::uint64_t s : warning.states) {
    if (in_map(s, map)) names += mixed(std::hash<std::string_view>{}(map.states[s].name) + 1);
  }
  return mixed(hash + names);
}

std::vector<std::string_view> sorted_names(const Warning& warning, const DrawingMap& map) {
  std::vector<std::string_view> names;
  names.reserve(warning.states.size());
  for (const std::uint64_t s : warning.states) {
    if (in_map(s, map)) names.emplace_back(map.states[s].name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Whether identity_of would give the two warnings, each of its own map, the same identity.
bool same_identity(const Warning& a, const DrawingMap& of_a, const Warning& b,
                   const DrawingMap& of_b) {
  if (a.kind != b.kind || a.transitions != b.transitions) return false;
  if (a.states.size() == 1 && b.states.size() == 1) {
    const bool a_named = in_map(a.states[0], of_a);
    if (a_named != in_map(b.states[0], of_b)) return false;
    return !a_named || of_a.states[a.states[0]].name == of_b.states[b.states[0]].name;
  }
  return sorted_names(a, of_a) == sorted_names(b, of_b);
}

bool drawn_together(WarningKind kind) {
  return kind == WarningKind::OverlappingTransitions || kind == WarningKind::LabelOverlap;
}

}  // namespace

KnownWarnings::KnownWarnings(const std::vector<Warning>& warnings, const DrawingMap& map)
    : warnings_(warnings), map_(map) {
  hashes_.reserve(warnings.size());
  for (std::size_t i = 0; i < warnings.size(); ++i) {
    hashes_.emplace_back(identity_hash(warnings[i], map), i);
    if (drawn_together(warnings[i].kind)) drawn_together_.push_back(identity_of(warnings[i], map));
  }
  std::sort(hashes_.begin(), hashes_.end());
  std::sort(drawn_together_.begin(), drawn_together_.end());
}

std::optional<std::size_t> KnownWarnings::find(const Warning& warning,
                                               const DrawingMap& map) const {
  const std::uint64_t hash = identity_hash(warning, map);
  auto it = std::lower_bound(hashes_.begin(), hashes_.end(), std::pair{hash, std::size_t{0}});
  for (; it != hashes_.end() && it->first == hash; ++it) {
    if (same_identity(warning, map, warnings_[it->second], map_)) return it->second;
  }
  return std::nullopt;
}

bool KnownWarnings::is_new(const Warning& warning, const DrawingMap& map, bool found) const {
  if (found) return false;
  if (!drawn_together(warning.kind)) return true;
  return quillmap::is_new(identity_of(warning, map), drawn_together_);
}

namespace {

// A fix to try: its title, the advice that names it in a message, and its edits.
struct Candidate {
  std::string title;
  std::string advice;
  std::vector<TextEdit> edits;
};

std::string quoted(std::string_view name) {
  std::string out = "'";
  text::append_escaping_controls(out, name);
  out += '\'';
  return out;
}

constexpr std::string_view kClockwise = "clockwise";
constexpr std::string_view kAntiClockwise = "anti-clockwise";

std::string_view other_choice(std::string_view name) {
  if (name == kClockwise) return kAntiClockwise;
  if (name == kAntiClockwise) return kClockwise;
  if (name == "top") return "bottom";
  return "top";
}

// A warning shows no more fixes than this, the best first.
constexpr std::size_t kMostFixes = 3;

// The cells next to a state. Off its row first, where the view box grows by a row and a stroke
// leaves the line it passed along; along its row first where a label wants room.
struct Step {
  int rows;
  int columns;
  std::string_view words;
};
constexpr std::array<Step, 8> kAcross = {{{1, 0, "down"},
                                          {-1, 0, "up"},
                                          {1, -1, "down and left"},
                                          {1, 1, "down and right"},
                                          {-1, -1, "up and left"},
                                          {-1, 1, "up and right"},
                                          {0, -1, "left"},
                                          {0, 1, "right"}}};
constexpr std::array<Step, 8> kAlong = {{{0, 1, "right"},
                                         {0, -1, "left"},
                                         {1, 0, "down"},
                                         {-1, 0, "up"},
                                         {1, 1, "down and right"},
                                         {1, -1, "down and left"},
                                         {-1, 1, "up and right"},
                                         {-1, -1, "up and left"}}};

class Fixer {
 public:
  Fixer(std::string_view json, const Options& options, Inspection& inspection,
        const TreeValue& root, const MachineTree& machine)
      : json_(json),
        options_(options),
        inspection_(inspection),
        map_(inspection.map),
        root_(root),
        machine_(machine),
        before_(inspection.warnings, inspection.map) {
    const std::size_t by_size = kVerifiedBytes / std::max<std::size_t>(json.size(), 1);
    budget_ = std::clamp(by_size, kLeastVerified, kMostVerified);
  }

  void run() {
    for (Warning& warning : inspection_.warnings) {
      if (budget_ == 0) break;
      fix(warning);
    }
  }

 private:
  void fix(Warning& warning) {
    first_advice_.clear();
    // Every warning of the inspection is among those it knows.
    const std::size_t target = *before_.find(warning, map_);
    for (Candidate& candidate : edits_for(warning)) {
      if (warning.fixes.size() == kMostFixes) break;
      keep_if_it_works(warning, target, candidate);
    }
    // A move of a state changes the most, and is tried only where nothing less cures it.
    if (warning.fixes.empty()) {
      for (Candidate& candidate : moves_for(warning)) {
        if (warning.fixes.size() == kMostFixes) break;
        keep_if_it_works(warning, target, candidate);
      }
    }
    if (warning.fixes.empty() || first_advice_.empty()) return;
    const std::string unfixed = ": " + diagram::unfixed_advice(warning, map_);
    if (unfixed.size() > 2 && warning.message.ends_with(unfixed)) {
      warning.message.resize(warning.message.size() - unfixed.size());
      warning.message += ": " + first_advice_;
    }
  }

  void keep_if_it_works(Warning& warning, std::size_t target, Candidate& candidate) {
    if (candidate.edits.empty()) return;
    sort_edits(candidate.edits);
    // One sweep of an arc is enough to offer: a second fix of the same title is not tried.
    for (const Fix& kept : warning.fixes) {
      if (kept.edits == candidate.edits || kept.title == candidate.title) return;
    }
    const std::vector<std::size_t>* after = verified(candidate.edits);
    if (after == nullptr) return;
    if (std::find(after->begin(), after->end(), target) != after->end()) return;
    if (warning.fixes.empty()) first_advice_ = candidate.advice;
    warning.fixes.push_back(Fix{std::move(candidate.title), std::move(candidate.edits)});
  }

  // The warnings of the machine with the edits made, as the first of the inspection's own
  // warnings each is, or null when it cannot be drawn, when it has a warning that is new, or
  // when no inspection is left to make. The same edits tried for two warnings are drawn once.
  //
  // The edits themselves are the key, not the text they make: a warning about thousands of
  // transitions has thousands of candidates, and making the whole text for each one only to find
  // that no inspection is left would cost the square of the machine.
  const std::vector<std::size_t>* verified(const std::vector<TextEdit>& edits) {
    std::string key;
    for (const TextEdit& edit : edits) {
      key += std::to_string(edit.begin);
      key += ',';
      key += std::to_string(edit.end);
      key += ',';
      key += std::to_string(edit.text.size());
      key += ':';
      key += edit.text;
    }
    if (const auto found = drawn_.find(key); found != drawn_.end()) {
      return found->second ? &*found->second : nullptr;
    }
    if (budget_ == 0) return nullptr;
    --budget_;
    const std::string text = apply_edits(json_, edits);
    const InspectionResult result = inspect(text, options_, Warnings::Measured);
    std::optional<std::vector<std::size_t>> known;
    if (const auto* drawn = std::get_if<Inspection>(&result)) {
      known.emplace();
      known->reserve(drawn->warnings.size());
      for (const Warning& w : drawn->warnings) {
        const std::optional<std::size_t> found = before_.find(w, drawn->map);
        if (before_.is_new(w, drawn->map, found.has_value())) {
          known.reset();
          break;
        }
        if (found) known->push_back(*found);
      }
    }
    const auto placed = drawn_.emplace(std::move(key), std::move(known)).first;
    return placed->second ? &*placed->second : nullptr;
  }

  // ---- What to try ------------------------------------------------------------------------

  const TreeValue* node_of(std::uint64_t t) const { return transition_node(machine_, t); }

  // How a title names transition t among the warning's: not at all when it is the only one,
  // else as the messages describe it, with its label or its place in the list where that alone
  // tells it from the others.
  std::string which(const Warning& warning, std::uint64_t t) const {
    if (warning.transitions.size() < 2) return {};
    const auto described = [&](std::uint64_t u) {
      return diagram::described_transition(map_.transitions[u]);
    };
    const auto count = [&](auto same) {
      return std::count_if(warning.transitions.begin(), warning.transitions.end(), same);
    };
    const std::string mine = described(t);
    if (count([&](std::uint64_t u) { return described(u) == mine; }) == 1) return mine;
    const std::string& label = map_.transitions[t].label;
    if (count([&](std::uint64_t u) { return map_.transitions[u].label == label; }) == 1) {
      // Loops on one state are told by their labels alone: the message names the state.
      const bool loop = map_.transitions[t].type == TransitionType::SelfArc;
      return (loop ? std::string("the loop") : mine) + " labelled " + quoted(label);
    }
    return "transition " + std::to_string(t + 1);
  }

  static std::string named(std::string_view title, std::string_view it, const std::string& which) {
    std::string out(title);
    const std::size_t at = out.find(it);
    if (!which.empty() && at != std::string::npos) out.replace(at, it.size(), which);
    return out;
  }

  // The edits that change transition t alone: the other sweep, the other side of its state, a
  // straight arrow made an arc of either sweep, an arc made straight.
  void changes_of(const Warning& warning, std::uint64_t t, std::vector<Candidate>& out) const {
    const TreeValue* node = node_of(t);
    if (node == nullptr || t >= map_.transitions.size()) return;
    const std::string who = which(warning, t);
    const std::string for_who = who.empty() ? "" : " for " + who;
    switch (map_.transitions[t].type) {
      case TransitionType::Arc: {
        const TreeValue* sweep = transition_field(*node, "sweep");
        const auto name = sweep != nullptr ? choice_name(*sweep) : std::nullopt;
        if (name) {
          const std::string_view to = other_choice(*name);
          if (auto edit = choice_edit(*sweep, to)) {
            out.push_back(Candidate{"Take the other sweep" + for_who,
                                    "use \"sweep\": \"" + std::string(to) + "\"" + for_who,
                                    {*edit}});
          }
        }
        Candidate straight{named("Draw it as a straight arrow", "it", who),
                           named("draw it as a straight arrow", "it", who),
                           {}};
        if (arc_to_straight(*node, straight.edits)) out.push_back(std::move(straight));
        return;
      }
      case TransitionType::Straight:
        for (const std::string_view sweep : {kClockwise, kAntiClockwise}) {
          Candidate arc{named("Draw it as an arc", "it", who),
                        named("draw it as an arc", "it", who) + " with \"sweep\": \"" +
                            std::string(sweep) + "\"",
                        {}};
          if (straight_to_arc(json_, *node, sweep, arc.edits)) out.push_back(std::move(arc));
        }
        return;
      case TransitionType::SelfArc: {
        const TreeValue* position = transition_field(*node, "position");
        const auto name = position != nullptr ? choice_name(*position) : std::nullopt;
        if (!name) return;
        const std::string_view to = other_choice(*name);
        if (auto edit = choice_edit(*position, to)) {
          out.push_back(
              Candidate{named("Put this loop at the " + std::string(to), "this loop", who),
                        named("put it at the " + std::string(to), "it", who),
                        {*edit}});
        }
        return;
      }
    }
  }

  // An arrow and its reverse, both straight, become arcs of one sweep, which bow apart.
  void both_as_arcs(const Warning& warning, std::vector<Candidate>& out) const {
    if (warning.transitions.size() != 2) return;
    const std::uint64_t a = warning.transitions[0];
    const std::uint64_t b = warning.transitions[1];
    const auto* first = std::get_if<ArrowEnds>(&map_.transitions[a].ends);
    const auto* second = std::get_if<ArrowEnds>(&map_.transitions[b].ends);
    if (first == nullptr || second == nullptr || first->from != second->to ||
        first->to != second->from || node_of(a) == nullptr || node_of(b) == nullptr) {
      return;
    }
    for (const std::string_view sweep : {kClockwise, kAntiClockwise}) {
      Candidate both{"Draw both as arcs",
                     "draw both as arcs with \"sweep\": \"" + std::string(sweep) + "\"",
                     {}};
      if (straight_to_arc(json_, *node_of(a), sweep, both.edits) &&
          straight_to_arc(json_, *node_of(b), sweep, both.edits)) {
        out.push_back(std::move(both));
      }
    }
  }

  std::vector<Candidate> edits_for(const Warning& warning) const {
    std::vector<Candidate> out;
    switch (warning.kind) {
      // No more transitions are worth a candidate than inspections may be made to try them:
      // a warning about thousands of them would otherwise cost the square of its size.
      case WarningKind::Clipped:
      case WarningKind::ThroughState:
      case WarningKind::LabelOverlap:
        for (std::size_t i = 0; i < warning.transitions.size() && i < kMostVerified; ++i) {
          changes_of(warning, warning.transitions[i], out);
        }
        break;
      case WarningKind::OverlappingTransitions:
        both_as_arcs(warning, out);
        // Of transitions on one path the later ones move off it first.
        for (std::size_t i = 0; i < warning.transitions.size() && i < kMostVerified; ++i) {
          changes_of(warning, warning.transitions[warning.transitions.size() - 1 - i], out);
        }
        break;
      default:
        break;
    }
    return out;
  }

  // The states a move may cure the warning by: those it passes through or covers, and the ends
  // of its transitions.
  std::vector<const MappedState*> movable(const Warning& warning) const {
    std::vector<const MappedState*> states;
    for (const std::uint64_t s : warning.states) {
      if (s < map_.states.size()) states.push_back(&map_.states[s]);
    }
    const auto cell_named = [&](const std::string& name) -> const MappedState* {
      // A name stands for its last cell.
      for (auto it = map_.states.rbegin(); it != map_.states.rend(); ++it) {
        if (it->name == name) return &*it;
      }
      return nullptr;
    };
    for (const std::uint64_t t : warning.transitions) {
      if (t >= map_.transitions.size()) continue;
      if (const auto* ends = std::get_if<ArrowEnds>(&map_.transitions[t].ends)) {
        states.push_back(cell_named(ends->from));
        states.push_back(cell_named(ends->to));
      }
    }
    std::vector<const MappedState*> unique;
    for (const MappedState* state : states) {
      if (state != nullptr && std::find(unique.begin(), unique.end(), state) == unique.end()) {
        unique.push_back(state);
      }
    }
    return unique;
  }

  std::vector<Candidate> moves_for(const Warning& warning) const {
    std::vector<Candidate> out;
    if (warning.kind != WarningKind::Clipped && warning.kind != WarningKind::ThroughState &&
        warning.kind != WarningKind::LabelOverlap) {
      return out;
    }
    if (warning.kind == WarningKind::Clipped && warning.transitions.empty()) return out;
    const auto taken = [&](std::int64_t row, std::int64_t column) {
      return std::any_of(map_.states.begin(), map_.states.end(), [&](const MappedState& s) {
        return static_cast<std::int64_t>(s.row) == row &&
               static_cast<std::int64_t>(s.column) == column;
      });
    };
    const auto& steps = warning.kind == WarningKind::LabelOverlap ? kAlong : kAcross;
    for (const MappedState* state : movable(warning)) {
      for (const Step& step : steps) {
        const std::int64_t row = static_cast<std::int64_t>(state->row) + step.rows;
        const std::int64_t column = static_cast<std::int64_t>(state->column) + step.columns;
        if (row < 0 || column < 0 || taken(row, column)) continue;
        const std::string move = "ove " + quoted(state->name) + " " + std::string(step.words);
        out.push_back(Candidate{"M" + move, "m" + move,
                                move_state(json_, root_, GridCell{state->row, state->column},
                                           GridCell{static_cast<std::uint64_t>(row),
                                                    static_cast<std::uint64_t>(column)})});
      }
    }
    return out;
  }

  std::string_view json_;
  const Options& options_;
  Inspection& inspection_;
  const DrawingMap& map_;
  const TreeValue& root_;
  const MachineTree& machine_;
  std::size_t budget_ = 0;
  KnownWarnings before_;
  std::map<std::string, std::optional<std::vector<std::size_t>>> drawn_;
  std::string first_advice_;
};

bool may_have_fixes(const Warning& warning) {
  switch (warning.kind) {
    case WarningKind::Clipped:
      return !warning.transitions.empty();
    case WarningKind::ThroughState:
    case WarningKind::OverlappingTransitions:
    case WarningKind::LabelOverlap:
      return true;
    default:
      return false;
  }
}

}  // namespace

void add_fixes(std::string_view json, const Options& options, Inspection& inspection) {
  // Only the transitions of the warnings that may have fixes are wanted from the text.
  std::vector<bool> wanted(inspection.map.transitions.size(), false);
  bool any = false;
  for (const Warning& warning : inspection.warnings) {
    if (!may_have_fixes(warning)) continue;
    any = true;
    for (const std::uint64_t t : warning.transitions) {
      if (t < wanted.size()) wanted[t] = true;
    }
  }
  if (!any) return;
  const std::optional<TreeValue> root = format::read_source_tree(json, &wanted);
  const std::optional<MachineTree> machine = root ? machine_tree(*root) : std::nullopt;
  if (!machine) return;
  Fixer(json, options, inspection, *root, *machine).run();
}

}  // namespace quillmap

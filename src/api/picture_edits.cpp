/*
 * Turns one edit made on a machine's picture into text edits of its JSON source. The request's
 * strings are checked first and the text is parsed to a tree, then a switch on the kind hands tree
 * and arguments to the helper for that change. Where a new arc, a loop or an arrow made an arc can
 * lie on two sides, each candidate is applied to a copy of the text and inspected, and its
 * warnings are compared with those of the unedited text. An empty result means that no change is
 * made.
 */
#include "api/picture_edits.hpp"

#include <algorithm>
#include <optional>
#include <utility>
#include <variant>

#include "api/fixes.hpp"
#include "api/inspecting.hpp"
#include "api/test_edits.hpp"
#include "api/text_edits.hpp"
#include "format/source_tree.hpp"
#include "text/utf8.hpp"

namespace quillmap {

namespace {

// The warnings of the machine drawn from `text`, or nothing when it cannot be drawn.
std::optional<std::vector<WarningIdentity>> warnings_of(std::string_view text,
                                                        const Options& options) {
  const InspectionResult result = inspect(text, options, Warnings::Measured);
  const auto* inspection = std::get_if<Inspection>(&result);
  if (inspection == nullptr) return std::nullopt;
  // Identities are compared in place of the warnings themselves, since the texts before and after
  // an edit are inspected separately, each with its own map.
  std::vector<WarningIdentity> identities;
  for (const Warning& w : inspection->warnings)
    identities.push_back(identity_of(w, inspection->map));
  std::sort(identities.begin(), identities.end());
  return identities;
}

// Of the sides in the order of preference, the first whose edits (`edits_for` a side) bring no
// new warning, or else the one whose bring fewest.
template <class EditsFor>
std::vector<TextEdit> fewest_new_warnings(std::string_view json, const Options& options,
                                          const std::vector<std::string_view>& sides,
                                          EditsFor edits_for) {
  // Measured once, on the unedited text, as the baseline for each side tried.
  const std::optional<std::vector<WarningIdentity>> before = warnings_of(json, options);
  std::vector<TextEdit> best;
  std::size_t fewest = 0;
  for (const std::string_view side : sides) {
    std::vector<TextEdit> edits = edits_for(side);
    // No edits for a side means the change itself cannot be made, so the search ends with nothing
    // instead of trying the next side.
    if (edits.empty()) return edits;
    // Without a baseline no warning can be told to be new, so the first preference stands.
    if (!before) return edits;
    const auto after = warnings_of(apply_edits(json, edits), options);
    // A side whose result cannot be drawn is passed over; if that happens to all of them, `best`
    // stays empty and no edit is made.
    if (!after) continue;
    const std::size_t added = static_cast<std::size_t>(
        std::count_if(after->begin(), after->end(),
                      [&](const WarningIdentity& identity) { return is_new(identity, *before); }));
    // The empty test lets the first drawable side in while `fewest` is still 0. The strict
    // comparison then keeps the earlier side on a tie: 2 new warnings clockwise and 2
    // anti-clockwise give clockwise, while 2 and 1 give anti-clockwise.
    if (best.empty() || added < fewest) {
      best = std::move(edits);
      fewest = added;
    }
    // Nothing can beat zero, so the remaining sides are spared an inspection, which draws the
    // whole machine again.
    if (fewest == 0) break;
  }
  return best;
}

// `transition` is taken by value because each try overwrites its side; the caller's copy keeps the
// side it had.
std::vector<TextEdit> new_transition(std::string_view json, const Options& options,
                                     const format::TreeValue& root, NewTransition transition,
                                     const std::vector<std::string_view>& sides) {
  return fewest_new_warnings(json, options, sides, [&](std::string_view side) {
    transition.side.assign(side);
    return add_transition(json, root, transition);
  });
}

// A straight arrow made an arc of the sweep that brings no new warning, or an arc made straight.
std::vector<TextEdit> set_shape(std::string_view json, const Options& options,
                                const format::TreeValue& root, std::uint64_t index, bool arc) {
  const std::optional<MachineTree> machine = machine_tree(root);
  const format::TreeValue* node = machine ? transition_node(*machine, index) : nullptr;
  // Covers both a text that holds no machine and an index with no transition.
  if (node == nullptr) return {};
  std::vector<TextEdit> edits;
  // Straightening leaves no side to choose, so it needs no inspection and `options` play no part.
  if (!arc) {
    arc_to_straight(*node, edits);
    return edits;
  }
  return fewest_new_warnings(json, options, {"clockwise", "anti-clockwise"},
                             [&](std::string_view sweep) {
                               // Each sweep starts from an empty list, so the edits of one try
                               // never mix with those of the other.
                               std::vector<TextEdit> made;
                               straight_to_arc(json, *node, sweep, made);
                               return made;
                             });
}

}  // namespace

std::vector<TextEdit> picture_edits(std::string_view json, const Options& options,
                                    const PictureEdit& edit) {
  // A name or label the reader would refuse would leave a text that is no machine.
  for (const std::string* part : {&edit.name, &edit.to_name, &edit.label}) {
    // All three strings are tested whatever the kind, so a bad one refuses the edit even where
    // that kind does not use it.
    if (!text::is_valid_utf8(*part)) return {};
  }
  const std::optional<format::TreeValue> root = format::read_source_tree(json);
  if (!root) return {};
  std::vector<TextEdit> edits;
  switch (edit.kind) {
    case PictureEdit::Kind::MoveState:
      edits = move_state(json, *root, edit.cell, edit.to);
      break;
    case PictureEdit::Kind::AddState:
      edits = add_state(json, *root, edit.cell, edit.name);
      break;
    case PictureEdit::Kind::DeleteState:
      edits = delete_state(json, *root, edit.cell);
      break;
    case PictureEdit::Kind::ToggleAccepting:
      edits = toggle_accepting(json, *root, edit.name);
      break;
    case PictureEdit::Kind::MakeStart:
      edits = make_start(*root, edit.name);
      break;
    case PictureEdit::Kind::SetLabel:
      edits = set_label(*root, edit.index, edit.label);
      break;
    case PictureEdit::Kind::DeleteTransition:
      edits = delete_transition(*root, edit.index);
      break;
    case PictureEdit::Kind::DeleteStart:
      edits = delete_start(json, *root);
      break;
    case PictureEdit::Kind::RenameState:
      edits = rename_state(json, *root, edit.cell, edit.name);
      break;
    case PictureEdit::Kind::SetEnd:
      edits = set_end(json, *root, edit.index, edit.end, edit.name);
      break;
    case PictureEdit::Kind::FlipArc:
      edits = flip_arc(*root, edit.index);
      break;
    case PictureEdit::Kind::SetShape:
      edits = set_shape(json, options, *root, edit.index, edit.arc);
      break;
    case PictureEdit::Kind::AddTest:
      edits = add_test(json, *root, edit.name, edit.label);
      break;
    case PictureEdit::Kind::RemoveTest:
      edits = remove_test(*root, edit.name, static_cast<std::size_t>(edit.index));
      break;
    case PictureEdit::Kind::SetTest:
      edits = set_test(json, *root, edit.name, static_cast<std::size_t>(edit.index), edit.label,
                       edit.to_name);
      break;
    case PictureEdit::Kind::AddTransition: {
      // The side starts empty: `new_transition` fills it in for a loop or an arc, and a straight
      // arrow is added with it empty.
      NewTransition transition{TransitionType::Straight, edit.name, edit.to_name, edit.label, ""};
      // Equal ends are tested before `arc`, so a transition from a state to itself is a loop even
      // when `arc` is set.
      if (edit.name == edit.to_name) {
        transition.type = TransitionType::SelfArc;
        edits = new_transition(json, options, *root, transition, {"top", "bottom"});
      } else if (edit.arc) {
        transition.type = TransitionType::Arc;
        edits = new_transition(json, options, *root, transition, {"clockwise", "anti-clockwise"});
      } else {
        edits = add_transition(json, *root, transition);
      }
      break;
    }
  }
  // Callers are promised increasing order, so the edits are sorted here once for every kind.
  sort_edits(edits);
  return edits;
}

}  // namespace quillmap

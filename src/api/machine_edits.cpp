/*
 * Turns a change to a machine into edits of its source text. Each change starts from machine_tree,
 * which finds the four parts; those that place or look up states then copy the cells into a Grid,
 * and most cell changes are made on that copy and handed to grid_edits, which compares it with the
 * tree and writes only the differences. Putting a state before the first row or column skips the
 * copy and writes edits through insert_state. Tree values carry positions in the text, so `text`
 * and `root` must belong together. No state is kept between calls, and an empty list can mean
 * either a refused change or nothing to change.
 */
#include "api/machine_edits.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include "api/text_edits.hpp"

// Cells are counted in 64 bits, as the map counts them, and index the grid directly. Where sizes
// are 32 bits (WebAssembly) every count still fits: a grid of more than 2^32 cells could not be
// held in that memory.
#ifdef __clang__
#pragma clang diagnostic ignored "-Wshorten-64-to-32"
#endif

namespace quillmap {

using format::TreeMember;
using format::TreeValue;
using Kind = TreeValue::Kind;

namespace {

// The order matters: machine_tree reads the array form by these positions and then takes parts[0]
// to parts[3] as states, accept, start and transitions.
constexpr std::array<std::string_view, 4> kPartNames = {"states", "accept", "start", "transitions"};

// Each type's members in the order its array form holds them after the type.
std::vector<std::string_view> field_names(TransitionType type) {
  // SelfArc leaves the switch by its break and takes the return below, so a type added to the enum
  // would be treated as a self-arc here and in type_name until it has a case of its own.
  switch (type) {
    case TransitionType::Straight:
      return {"from", "to", "label"};
    case TransitionType::Arc:
      return {"from", "to", "label", "sweep"};
    case TransitionType::SelfArc:
      break;
  }
  return {"state", "label", "position"};
}

std::string_view type_name(TransitionType type) {
  switch (type) {
    case TransitionType::Straight:
      return "straight";
    case TransitionType::Arc:
      return "arc";
    case TransitionType::SelfArc:
      break;
  }
  return "self-arc";
}

// Finds where the type is written: the member "type" of an object, or the first item of an array.
// The value may be of any kind, so transition_type checks that it is a string before comparing it.
const TreeValue* type_value(const TreeValue& node) {
  if (node.is(Kind::Object)) {
    const TreeMember* type = node.member("type");
    return type != nullptr ? &type->value : nullptr;
  }
  if (node.is(Kind::Array) && !node.items.empty()) return &node.items[0];
  return nullptr;
}

// ---- The grid ------------------------------------------------------------------------------

// A cell's name, and its string as the text writes it (a new name as JSON writes it).
struct Named {
  // Names are compared in this decoded form, so two spellings of one name, one with escapes and
  // one without, count as the same state.
  std::string name;
  std::string written;
};
using Grid = std::vector<std::vector<std::optional<Named>>>;

// Copies the cells out of the tree, an empty optional standing for null. A row that is not an
// array, or a cell that is neither null nor a string, makes the whole result nullopt; a grid
// without rows is still a valid, empty Grid, so callers must not confuse the two.
std::optional<Grid> read_grid(std::string_view text, const TreeValue& states) {
  Grid grid;
  for (const TreeValue& row : states.items) {
    if (!row.is(Kind::Array)) return std::nullopt;
    auto& cells = grid.emplace_back();
    for (const TreeValue& cell : row.items) {
      if (cell.is(Kind::Null)) {
        cells.emplace_back();
      } else if (cell.is(Kind::String)) {
        cells.push_back(Named{cell.text, std::string(written(text, cell))});
      } else {
        return std::nullopt;
      }
    }
  }
  return grid;
}

// Gives null both for a cell outside the grid and for one that holds null, so callers treat the
// two alike as free. kBeforeFirst, the largest 64-bit value, also falls outside here. The pointer
// leads into `grid` and lasts only until the grid changes.
const std::optional<Named>* cell_of(const Grid& grid, GridCell cell) {
  if (cell.row >= grid.size() || cell.column >= grid[cell.row].size()) return nullptr;
  const std::optional<Named>& held = grid[cell.row][cell.column];
  return held ? &held : nullptr;
}

// Grows the grid up to the cell and overwrites whatever is there. It has no limit of its own:
// callers check cell_of and within_reach first, since a far cell would allocate every row and
// column before it.
void place(Grid& grid, GridCell cell, Named named) {
  while (grid.size() <= cell.row) grid.emplace_back();
  auto& cells = grid[cell.row];
  while (cells.size() <= cell.column) cells.emplace_back();
  cells[cell.column] = std::move(named);
}

// After a state left row `row`: the nulls it leaves at the row's end go, and so do the empty
// rows at the grid's end from that row on.
void trim(Grid& grid, std::uint64_t row) {
  // With rows ["A"], [], ["B"], taking B from row 2 drops row 2 but leaves the empty row 1,
  // because the loop below stops at `row`.
  auto& cells = grid[row];
  while (!cells.empty() && !cells.back()) cells.pop_back();
  // A row holding nothing but nulls counts as empty too, so such rows at the grid's end also go.
  const auto empty = [](const auto& r) {
    return std::none_of(r.begin(), r.end(), [](const auto& c) { return c.has_value(); });
  };
  while (grid.size() > row && empty(grid.back())) grid.pop_back();
}

// Several cells may hold the same name, so delete_state asks this after emptying a cell to learn
// whether the name is still in use.
bool names_a_state(const Grid& grid, std::string_view name) {
  for (const auto& row : grid) {
    for (const auto& cell : row) {
      if (cell && cell->name == name) return true;
    }
  }
  return false;
}

// The first state in grid order whose name is not `name`, or null.
const Named* first_state_but(const Grid& grid, std::optional<std::string_view> name) {
  // Without a `name` the first state of all is taken, which also serves as the test for a grid
  // that holds no state. The result points into `grid`.
  for (const auto& row : grid) {
    for (const auto& cell : row) {
      if (cell && (!name || cell->name != *name)) return &*cell;
    }
  }
  return nullptr;
}

// A grid of 3 rows takes rows up to 3 + 65536. The column is measured from the end of the cell's
// own row, or from 0 when that row does not exist yet, so a short row allows less than a long one.
bool within_reach(const Grid& grid, GridCell cell) {
  if (cell.row > grid.size() + kFarthestReach) return false;
  const std::size_t length = cell.row < grid.size() ? grid[cell.row].size() : 0;
  return cell.column <= length + kFarthestReach;
}

std::string written_cell(const std::optional<Named>& cell) {
  return cell ? cell->written : "null";
}

// The edits that turn `states` into `grid`: cells that change are rewritten in place, rows and
// cells past the new ends are cut, new ones appended.
std::vector<TextEdit> grid_edits(std::string_view text, const TreeValue& states, const Grid& grid) {
  // For example, moving B in ["A", null, "B"] from column 2 to column 1 leaves the copy as ["A",
  // "B"]: the null is replaced by "B" and the third item is cut. The tree must be one that
  // read_grid accepted, since rows are taken to be arrays and cells to be null or strings.
  std::vector<TextEdit> edits;
  const std::vector<TreeValue>& rows = states.items;
  for (std::size_t i = 0; i < std::min(rows.size(), grid.size()); ++i) {
    const TreeValue& row = rows[i];
    const auto& cells = grid[i];
    for (std::size_t j = 0; j < std::min(row.items.size(), cells.size()); ++j) {
      const TreeValue& cell = row.items[j];
      const bool was_null = cell.is(Kind::Null);
      // A cell whose name is unchanged is left alone, which keeps its own spelling in the text.
      const bool same = was_null ? !cells[j] : cells[j] && cells[j]->name == cell.text;
      if (!same) edits.push_back(replaced(cell, written_cell(cells[j])));
    }
    // A row either shrinks or grows, so at most one of this cut and the append below has anything
    // to do.
    truncate_items(row, cells.size(), edits);
    std::vector<std::string> added;
    for (std::size_t j = row.items.size(); j < cells.size(); ++j) {
      added.push_back(written_cell(cells[j]));
    }
    append_items(text, row, added, edits);
  }
  // The same holds for whole rows: the loop above covered those present on both sides, and what
  // remains is either cut here or written out in full below.
  truncate_items(states, grid.size(), edits);
  std::vector<std::string> added;
  for (std::size_t i = rows.size(); i < grid.size(); ++i) {
    std::string row = "[";
    for (std::size_t j = 0; j < grid[i].size(); ++j) {
      if (j > 0) row += ", ";
      row += written_cell(grid[i][j]);
    }
    added.push_back(row + "]");
  }
  append_items(text, states, added, edits);
  return edits;
}

// A new state (`named`, its name as the text writes it) in a new row above the grid, or a new
// column left of it, or both: the rows that have cells take a null at their start, the row the
// state goes in takes the state instead, and a new row goes before the first or after the last.
bool insert_state(std::string_view text, const TreeValue& states, const Grid& grid, GridCell cell,
                  const std::string& named, std::vector<TextEdit>& edits) {
  const bool above = cell.row == kBeforeFirst;
  const bool left = cell.column == kBeforeFirst;
  const std::uint64_t row = above ? 0 : cell.row;
  const std::uint64_t column = left ? 0 : cell.column;
  // A row above the grid starts out empty, so its column is measured from 0. Otherwise the row is
  // measured from the grid's last one, and the column needs no check because it is then 0.
  if (above ? column > kFarthestReach : row > grid.size() + kFarthestReach) return false;
  if (left) {
    // With rows ["A"], [], ["B"] and N going left of row 0, the result is ["N", "A"], [], [null,
    // "B"]. The empty row gets no null, as it has no state to shift.
    for (std::size_t i = 0; i < states.items.size(); ++i) {
      const TreeValue& cells = states.items[i];
      if (!above && i == row) {
        prepend_items(text, cells, {named}, edits);
      } else if (!cells.items.empty()) {
        prepend_items(text, cells, {"null"}, edits);
      }
    }
  }
  // This row is used only when it goes above the grid or past its end. For a row that already
  // exists, the loop above has put the state in place.
  std::string new_row = "[";
  for (std::uint64_t j = 0; j < column; ++j) new_row += "null, ";
  new_row += named;
  new_row += ']';
  if (above) {
    prepend_items(text, states, {new_row}, edits);
  } else if (row >= states.items.size()) {
    // Empty rows fill the gap so that the new one lands at its index: with 2 rows and row 4, two
    // "[]" come first. When `row` is just past the end there are none.
    std::vector<std::string> rows(row - states.items.size(), "[]");
    rows.push_back(std::move(new_row));
    append_items(text, states, rows, edits);
  }
  return true;
}

// The state in `from` moved to a new row above the grid or a new column left of it: its name,
// as written, goes in there first (every state moving one down or right), and then its old cell,
// so moved, is emptied in that text. The two make one edit of the text.
std::vector<TextEdit> move_before_first(std::string_view text, const MachineTree& machine,
                                        const Grid& grid, GridCell from, GridCell to) {
  std::vector<TextEdit> inserted;
  // `from` must hold a state, as cell_of is dereferenced without a test; move_state checks this
  // before calling.
  const std::string written_name = (*cell_of(grid, from))->written;
  if (!insert_state(text, *machine.states, grid, to, written_name, inserted)) return {};
  const std::string once = apply_edits(text, inserted);
  // The insertion shifts positions, so the old tree no longer fits the text and the result is read
  // again. `root` has to stay alive to the end, since `grown` points into it.
  const std::optional<TreeValue> root = format::read_source_tree(once);
  const std::optional<MachineTree> grown = root ? machine_tree(*root) : std::nullopt;
  std::optional<Grid> cells = grown ? read_grid(once, *grown->states) : std::nullopt;
  if (!cells) return {};
  // The old cell moves by one for each side that grew: from row 1, column 2, a new row above gives
  // row 2, column 2, and a new column as well gives row 2, column 3. Its own row holds a state, so
  // it is always among the rows that shift.
  const GridCell left{from.row + (to.row == kBeforeFirst ? 1 : 0),
                      from.column + (to.column == kBeforeFirst ? 1 : 0)};
  if (cell_of(*cells, left) == nullptr) return {};
  (*cells)[left.row][left.column].reset();
  trim(*cells, left.row);
  // The second list counts positions in `once`, not in `text`, so it cannot simply be appended to
  // the first; composed_edits brings both back to the original text.
  return composed_edits(text, std::move(inserted), grid_edits(once, *grown->states, *cells));
}

// The look of a transition object: what stands after its brace, around its colons, between its
// members and before its closing brace.
struct ObjectStyle {
  std::string open;
  std::string colon = ": ";
  std::string comma = ", ";
  std::string close;
};

// Samples the spacing from the first member and the gap before the second. From { "type":"arc",
// "from":"A" } it takes a space after the brace, ":" and ", ", and a space before the closing
// brace. With one member the comma keeps its default, and with none everything does.
ObjectStyle object_style(std::string_view text, const TreeValue& node) {
  ObjectStyle style;
  const auto& members = node.members;
  if (members.empty()) return style;
  const auto slice = [&](std::size_t from, std::size_t to) {
    return std::string(text.substr(from, to - from));
  };
  style.open = slice(node.begin + 1, members[0].key_begin);
  style.colon = slice(members[0].key_end, members[0].value.begin);
  if (members.size() >= 2) style.comma = slice(members[0].value.end, members[1].key_begin);
  style.close = slice(members.back().value.end, node.end - 1);
  return style;
}

// Gives the field's decoded text, or nullopt when it is missing or not a string. Comparing nullopt
// with a name is false, so callers can test for equality directly.
std::optional<std::string_view> text_field(const TreeValue& node, std::string_view key) {
  const TreeValue* value = transition_field(node, key);
  if (value == nullptr || !value->is(Kind::String)) return std::nullopt;
  return std::string_view(value->text);
}

}  // namespace

// Accepts an object with the four named members, whatever else it holds, or an array of exactly
// four items. Only the kind of each part is checked, not what it contains, so callers still test
// rows, accept entries and transitions. The pointers lead into `root`, which must outlive the
// result.
std::optional<MachineTree> machine_tree(const TreeValue& root) {
  MachineTree machine;
  std::array<const TreeValue*, 4> parts{};
  if (root.is(Kind::Object)) {
    for (std::size_t i = 0; i < kPartNames.size(); ++i) {
      const TreeMember* member = root.member(kPartNames[i]);
      parts[i] = member != nullptr ? &member->value : nullptr;
    }
  } else if (root.is(Kind::Array) && root.items.size() == 4) {
    for (std::size_t i = 0; i < 4; ++i) parts[i] = &root.items[i];
  }
  const auto is = [](const TreeValue* part, Kind kind) {
    return part != nullptr && part->is(kind);
  };
  if (!is(parts[0], Kind::Array) || !is(parts[1], Kind::Array) || !is(parts[2], Kind::String) ||
      !is(parts[3], Kind::Array)) {
    return std::nullopt;
  }
  machine.states = parts[0];
  machine.accept = parts[1];
  machine.start = parts[2];
  machine.transitions = parts[3];
  return machine;
}

const TreeValue* transition_node(const MachineTree& machine, std::uint64_t index) {
  const auto& items = machine.transitions->items;
  return index < items.size() ? &items[index] : nullptr;
}

std::optional<TransitionType> transition_type(const TreeValue& node) {
  const TreeValue* type = type_value(node);
  if (type == nullptr || !type->is(Kind::String)) return std::nullopt;
  if (type->text == "straight") return TransitionType::Straight;
  if (type->text == "arc") return TransitionType::Arc;
  if (type->text == "self-arc") return TransitionType::SelfArc;
  return std::nullopt;
}

// An object is searched by key alone, even if its type is unknown. An array has no keys, so its
// type decides which item is meant, and without a known type there is no field.
const TreeValue* transition_field(const TreeValue& node, std::string_view key) {
  if (node.is(Kind::Object)) {
    const TreeMember* member = node.member(key);
    return member != nullptr ? &member->value : nullptr;
  }
  const std::optional<TransitionType> type = transition_type(node);
  if (!type) return nullptr;
  const std::vector<std::string_view> names = field_names(*type);
  const auto at = std::find(names.begin(), names.end(), key);
  if (at == names.end()) return nullptr;
  // The type takes item 0, hence the 1 added: "sweep" is fourth among an arc's names, at index 3,
  // and so is item 4. A shorter array gives null.
  const std::size_t index = static_cast<std::size_t>(at - names.begin()) + 1;
  return index < node.items.size() ? &node.items[index] : nullptr;
}

std::optional<std::string_view> choice_name(const TreeValue& value) {
  if (value.is(Kind::String)) return std::string_view(value.text);
  if (value.is(Kind::Object) && value.members.size() == 1) {
    return std::string_view(value.members[0].key);
  }
  return std::nullopt;
}

std::optional<TextEdit> choice_edit(const TreeValue& value, std::string_view name) {
  if (value.is(Kind::String)) return replaced(value, json_string(name));
  if (value.is(Kind::Object) && value.members.size() == 1) {
    const TreeMember& only = value.members[0];
    // Only the key is replaced, quotes included: {"clockwise": null} becomes {"anti-clockwise":
    // null}.
    return TextEdit{only.key_begin, only.key_end, json_string(name)};
  }
  return std::nullopt;
}

bool straight_to_arc(std::string_view text, const TreeValue& node, std::string_view sweep,
                     std::vector<TextEdit>& edits) {
  if (transition_type(node) != TransitionType::Straight) return false;
  // A straight arrow's array is its type, from, to and label. With any other length, an item added
  // at the end would not land in the sweep's place, so the change is refused before an edit is
  // made.
  if (node.is(Kind::Array) && node.items.size() != 4) return false;
  const std::string swept = json_string(sweep);
  edits.push_back(replaced(*type_value(node), "\"arc\""));
  if (node.is(Kind::Array)) {
    // The separator between the last two items goes before the new one.
    const auto& items = node.items;
    const TreeValue& before = items[items.size() - 2];
    const TreeValue& last = items.back();
    // From ["straight", "A", "B", "x"] this copies the ", " before "x" and inserts it with the
    // sweep after "x", giving five items.
    edits.push_back(TextEdit{
        last.end, last.end, std::string(text.substr(before.end, last.begin - before.end)) + swept});
    return true;
  }
  // A straight arrow skips a sweep member; an arc reads it.
  if (const TreeMember* skipped = node.member("sweep")) {
    edits.push_back(replaced(skipped->value, swept));
  } else {
    edits.push_back(added_member(text, node, "sweep", swept));
  }
  return true;
}

bool arc_to_straight(const TreeValue& node, std::vector<TextEdit>& edits) {
  if (transition_type(node) != TransitionType::Arc) return false;
  // The sweep is the fifth item, and only at this length is it also the last one, which is what
  // gets cut below.
  if (node.is(Kind::Array) && node.items.size() != 5) return false;
  edits.push_back(replaced(*type_value(node), "\"straight\""));
  if (node.is(Kind::Array)) {
    truncate_items(node, node.items.size() - 1, edits);
    return true;
  }
  // A key can be repeated in an object, so every "sweep" is collected rather than just one.
  std::vector<std::size_t> sweeps;
  for (std::size_t i = 0; i < node.members.size(); ++i) {
    if (node.members[i].key == "sweep") sweeps.push_back(i);
  }
  remove_members(node, sweeps, edits);
  return true;
}

std::vector<TextEdit> move_state(std::string_view text, const TreeValue& root, GridCell from,
                                 GridCell to) {
  const std::optional<MachineTree> machine = machine_tree(root);
  std::optional<Grid> grid = machine ? read_grid(text, *machine->states) : std::nullopt;
  if (!grid) return {};
  const std::optional<Named>* moved = cell_of(*grid, from);
  if (moved == nullptr) return {};
  // This comes before the checks on `to`, because kBeforeFirst lies far outside the grid and
  // within_reach would refuse it.
  if (to.row == kBeforeFirst || to.column == kBeforeFirst) {
    return move_before_first(text, *machine, *grid, from, to);
  }
  // A taken target is refused, and that includes `to` being the same cell as `from`.
  if (cell_of(*grid, to) != nullptr || !within_reach(*grid, to)) return {};
  // `moved` points into the grid, so the state is copied before its cell is emptied and before
  // place can grow the rows.
  Named named = **moved;
  (*grid)[from.row][from.column].reset();
  place(*grid, to, std::move(named));
  trim(*grid, from.row);
  return grid_edits(text, *machine->states, *grid);
}

std::vector<TextEdit> add_state(std::string_view text, const TreeValue& root, GridCell cell,
                                std::string_view name) {
  const std::optional<MachineTree> machine = machine_tree(root);
  std::optional<Grid> grid = machine ? read_grid(text, *machine->states) : std::nullopt;
  if (!grid) return {};
  // Asked before the change, since place puts the new state into this same grid and it would no
  // longer look empty.
  const bool was_empty = first_state_but(*grid, std::nullopt) == nullptr;
  std::vector<TextEdit> edits;
  if (cell.row == kBeforeFirst || cell.column == kBeforeFirst) {
    if (!insert_state(text, *machine->states, *grid, cell, json_string(name), edits)) return {};
  } else {
    if (cell_of(*grid, cell) != nullptr || !within_reach(*grid, cell)) return {};
    place(*grid, cell, Named{std::string(name), json_string(name)});
    edits = grid_edits(text, *machine->states, *grid);
  }
  if (was_empty && machine->start->text != name) {
    edits.push_back(replaced(*machine->start, json_string(name)));
  }
  return edits;
}

std::vector<TextEdit> delete_state(std::string_view text, const TreeValue& root, GridCell cell) {
  const std::optional<MachineTree> machine = machine_tree(root);
  std::optional<Grid> grid = machine ? read_grid(text, *machine->states) : std::nullopt;
  const std::optional<Named>* held = grid ? cell_of(*grid, cell) : nullptr;
  if (held == nullptr) return {};
  // Copied because `held` points at the cell that is emptied next.
  const std::string name = (*held)->name;
  (*grid)[cell.row][cell.column].reset();
  trim(*grid, cell.row);
  std::vector<TextEdit> edits = grid_edits(text, *machine->states, *grid);
  // Another cell still carries the name, so accept, start and the transitions keep referring to a
  // state that exists.
  if (names_a_state(*grid, name)) return edits;
  std::vector<std::size_t> accepted;
  const auto& accept = machine->accept->items;
  for (std::size_t i = 0; i < accept.size(); ++i) {
    if (accept[i].is(Kind::String) && accept[i].text == name) accepted.push_back(i);
  }
  remove_items(*machine->accept, accepted, edits);
  std::vector<std::size_t> naming;
  const auto& transitions = machine->transitions->items;
  for (std::size_t i = 0; i < transitions.size(); ++i) {
    // A transition that names the state at both ends must be listed once, so the search stops at
    // the first match. Objects of unknown type are covered too, as their fields are found by key.
    for (const std::string_view key : {"from", "to", "state"}) {
      if (text_field(transitions[i], key) == name) {
        naming.push_back(i);
        break;
      }
    }
  }
  remove_items(*machine->transitions, naming, edits);
  if (machine->start->text == name) {
    // The next state's own spelling is reused, so start is written exactly as that cell is.
    if (const Named* next = first_state_but(*grid, std::nullopt)) {
      edits.push_back(replaced(*machine->start, next->written));
    } else if (!name.empty()) {
      edits.push_back(replaced(*machine->start, "\"\""));
    }
  }
  return edits;
}

std::vector<TextEdit> delete_start(std::string_view text, const TreeValue& root) {
  const std::optional<MachineTree> machine = machine_tree(root);
  std::optional<Grid> grid = machine ? read_grid(text, *machine->states) : std::nullopt;
  // No state is removed; only start changes. With states A and B, start A becomes B, and a second
  // call makes it A again.
  const Named* next = grid ? first_state_but(*grid, machine->start->text) : nullptr;
  if (next == nullptr) return {};
  return {replaced(*machine->start, next->written)};
}

std::vector<TextEdit> rename_state(std::string_view text, const TreeValue& root, GridCell cell,
                                   std::string_view name) {
  const std::optional<MachineTree> machine = machine_tree(root);
  std::optional<Grid> grid = machine ? read_grid(text, *machine->states) : std::nullopt;
  const std::optional<Named>* held = grid ? cell_of(*grid, cell) : nullptr;
  // The test against the grid covers the state's present name as well, so renaming it to itself
  // gives no edits. Without this test two states could merge under one name, and their transitions
  // could no longer be told apart.
  if (held == nullptr || name.empty() || names_a_state(*grid, name)) return {};
  const std::string old = (*held)->name;
  const std::string renamed = json_string(name);
  std::vector<TextEdit> edits;
  // Compares decoded text and skips missing or non-string values, so it can be given any field
  // unchecked. Edits come out part by part, start before accept, and so not necessarily in text
  // order.
  const auto rename = [&](const TreeValue* value) {
    if (value != nullptr && value->is(Kind::String) && value->text == old) {
      edits.push_back(replaced(*value, renamed));
    }
  };
  for (const TreeValue& row : machine->states->items) {
    for (const TreeValue& named : row.items) rename(&named);
  }
  rename(machine->start);
  for (const TreeValue& accepted : machine->accept->items) rename(&accepted);
  for (const TreeValue& node : machine->transitions->items) {
    const std::optional<TransitionType> type = transition_type(node);
    // Without a known type it is unclear which fields name states, so such a transition stays as
    // it is.
    if (!type) continue;
    if (*type == TransitionType::SelfArc) {
      rename(transition_field(node, "state"));
    } else {
      rename(transition_field(node, "from"));
      rename(transition_field(node, "to"));
    }
  }
  return edits;
}

std::vector<TextEdit> toggle_accepting(std::string_view text, const TreeValue& root,
                                       std::string_view name) {
  const std::optional<MachineTree> machine = machine_tree(root);
  if (!machine) return {};
  // All mentions are gathered, so a name listed twice is gone after one toggle and not merely
  // listed once. Whether the name belongs to a state is not checked here.
  std::vector<std::size_t> mentions;
  const auto& accept = machine->accept->items;
  for (std::size_t i = 0; i < accept.size(); ++i) {
    if (accept[i].is(Kind::String) && accept[i].text == name) mentions.push_back(i);
  }
  std::vector<TextEdit> edits;
  if (mentions.empty()) {
    append_items(text, *machine->accept, {json_string(name)}, edits);
  } else {
    remove_items(*machine->accept, mentions, edits);
  }
  return edits;
}

std::vector<TextEdit> make_start(const TreeValue& root, std::string_view name) {
  const std::optional<MachineTree> machine = machine_tree(root);
  if (!machine || machine->start->text == name) return {};
  return {replaced(*machine->start, json_string(name))};
}

std::vector<TextEdit> add_transition(std::string_view text, const TreeValue& root,
                                     const NewTransition& transition) {
  const std::optional<MachineTree> machine = machine_tree(root);
  if (!machine) return {};
  // The values must stand in the order field_names gives for the type, because the object form
  // below pairs names[i] with values[i] and the array form relies on the order alone.
  std::vector<std::string> values;
  if (transition.type == TransitionType::SelfArc) {
    values = {transition.from, transition.label, transition.side};
  } else {
    values = {transition.from, transition.to, transition.label};
    if (transition.type == TransitionType::Arc) values.push_back(transition.side);
  }
  const std::vector<std::string_view> names = field_names(transition.type);
  const auto& existing = machine->transitions->items;
  const TreeValue* last = existing.empty() ? nullptr : &existing.back();
  std::string entry;
  // At least two items are needed for there to be a separator to copy. After ["straight", "A",
  // "B", "x"] a new arc is written like ["arc", "B", "C", "y", "clockwise"]. In all other cases an
  // object is written, with default spacing unless the last transition is an object too.
  if (last != nullptr && last->is(Kind::Array) && last->items.size() >= 2) {
    const std::string between = separator(text, *last);
    entry = "[" + json_string(type_name(transition.type));
    for (const std::string& value : values) entry += between + json_string(value);
    entry += "]";
  } else {
    const ObjectStyle style =
        last != nullptr && last->is(Kind::Object) ? object_style(text, *last) : ObjectStyle{};
    entry = "{" + style.open + "\"type\"" + style.colon + json_string(type_name(transition.type));
    for (std::size_t i = 0; i < names.size(); ++i) {
      entry += style.comma + json_string(names[i]) + style.colon + json_string(values[i]);
    }
    entry += style.close + "}";
  }
  std::vector<TextEdit> edits;
  append_by_lines(text, root, *machine->transitions, {entry}, edits);
  return edits;
}

std::vector<TextEdit> delete_transition(const TreeValue& root, std::uint64_t index) {
  const std::optional<MachineTree> machine = machine_tree(root);
  // The index is checked in 64 bits before it is narrowed to size_t below.
  if (!machine || transition_node(*machine, index) == nullptr) return {};
  std::vector<TextEdit> edits;
  remove_items(*machine->transitions, {static_cast<std::size_t>(index)}, edits);
  return edits;
}

std::vector<TextEdit> set_end(std::string_view text, const TreeValue& root, std::uint64_t index,
                              TransitionEnd end, std::string_view name) {
  const std::optional<MachineTree> machine = machine_tree(root);
  const TreeValue* node = machine ? transition_node(*machine, index) : nullptr;
  const std::optional<TransitionType> type = node ? transition_type(*node) : std::nullopt;
  // Each step runs only if the one before succeeded, so a grid here means that the machine, the
  // node and its type are all present, and the dereferences below rely on that.
  std::optional<Grid> grid = type ? read_grid(text, *machine->states) : std::nullopt;
  if (!grid || !names_a_state(*grid, name)) return {};
  const bool loop = *type == TransitionType::SelfArc;
  const bool from = end == TransitionEnd::From;
  // A self-arc has a single field for its state, so either end leads to it.
  const TreeValue* value = transition_field(*node, loop ? "state" : from ? "from" : "to");
  if (value == nullptr || !value->is(Kind::String) || value->text == name) return {};
  if (!loop && text_field(*node, from ? "to" : "from") == name) return {};
  return {replaced(*value, json_string(name))};
}

std::vector<TextEdit> flip_arc(const TreeValue& root, std::uint64_t index) {
  const std::optional<MachineTree> machine = machine_tree(root);
  const TreeValue* node = machine ? transition_node(*machine, index) : nullptr;
  if (node == nullptr || transition_type(*node) != TransitionType::Arc) return {};
  const TreeValue* sweep = transition_field(*node, "sweep");
  const std::optional<std::string_view> name = sweep ? choice_name(*sweep) : std::nullopt;
  // A missing or unreadable sweep gives nullopt, which differs from both names and so ends here
  // too. Past this line both `sweep` and `name` are set.
  if (name != "clockwise" && name != "anti-clockwise") return {};
  const std::optional<TextEdit> edit =
      choice_edit(*sweep, *name == "clockwise" ? "anti-clockwise" : "clockwise");
  if (!edit) return {};
  return {*edit};
}

std::vector<TextEdit> set_label(const TreeValue& root, std::uint64_t index,
                                std::string_view label) {
  const std::optional<MachineTree> machine = machine_tree(root);
  const TreeValue* node = machine ? transition_node(*machine, index) : nullptr;
  const TreeValue* value = node != nullptr ? transition_field(*node, "label") : nullptr;
  // A label that is not a string is replaced by one, while a transition with no label field is
  // left unchanged.
  if (value == nullptr || (value->is(Kind::String) && value->text == label)) return {};
  return {replaced(*value, json_string(label))};
}

}  // namespace quillmap

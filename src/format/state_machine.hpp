// The parsed specification: what a diagram is made of.
//
// A machine of a million cells names a state some three million times, in its grid, its start
// and its transitions' ends. Each distinct name is kept once, in bytes the machine owns, and
// every place that names it holds its index instead: the drawing, the map, the warnings and
// the runs find a state by index and never compare or hash a name again. A transition is a
// small record of two indices and a view of its label.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

namespace quillmap::diagram {
struct System;
}

namespace quillmap::format {

enum class Sweep : std::uint8_t { AntiClockwise = 0, Clockwise = 1 };
enum class Position : std::uint8_t { Top = 0, Bottom = 1 };
enum class Variant : std::uint8_t { Straight, Arc, SelfArc };

// The index of a distinct name, in the order the document first writes each.
using NameIndex = std::uint32_t;
// An empty cell, which leaves its place in the grid empty.
inline constexpr NameIndex kNoName = 0xffffffffU;

struct Transition {
  std::string_view label;
  NameIndex from = 0;  // a self-loop's state
  NameIndex to = 0;    // a self-loop's state again
  Variant variant = Variant::Straight;
  std::uint8_t turn = 0;  // an arc's Sweep or a self-loop's Position

  Sweep sweep() const { return static_cast<Sweep>(turn); }
  Position position() const { return static_cast<Position>(turn); }
};

// Bytes appended once and never moved, which the machine's names and labels view. A block
// holds many texts; the blocks grow with what has been kept, so a small machine takes one
// small block and a large one a few large ones.
class TextStore {
 public:
  std::string_view keep(std::string_view text);

 private:
  std::vector<std::unique_ptr<char[]>> blocks_;
  char* next_ = nullptr;
  char* end_ = nullptr;
  std::size_t kept_ = 0;
};

// Where a state stands: the grid's row and column of the last cell that names it.
struct Place {
  static constexpr std::uint32_t kNowhere = 0xffffffffU;
  std::uint32_t row = kNowhere;  // kNowhere for a name that no cell holds
  std::uint32_t column = 0;
};

struct StateMachine {
  std::vector<std::string_view> names;  // by NameIndex
  std::vector<Place> places;            // by NameIndex
  std::vector<std::uint8_t> accepting;  // by NameIndex: 1 for a name that "accept" lists
  std::vector<NameIndex> cells;         // the grid, row after row; kNoName for an empty cell
  std::vector<std::uint32_t> row_ends;  // where each row's cells end in `cells`
  std::vector<NameIndex> accept;        // as listed, repeats included
  NameIndex start = kNoName;
  std::vector<Transition> transitions;
  TextStore text;

  std::size_t row_count() const { return row_ends.size(); }
  std::span<const NameIndex> row(std::size_t i) const {
    const std::size_t begin = i == 0 ? 0 : row_ends[i - 1];
    return std::span(cells).subspan(begin, row_ends[i] - begin);
  }
  std::string_view name(NameIndex n) const { return names[n]; }
  // Whether some cell holds the name, so that it stands for a state.
  bool is_state(NameIndex n) const { return places[n].row != Place::kNowhere; }
  bool is_accepting(NameIndex n) const { return accepting[n] != 0; }

  std::size_t named_cell_count = 0;  // cells that are not empty

  // Gives back everything but the bytes, which views of names and labels keep using.
  void keep_only_text();
};

// Puts a machine together a part at a time, as the reader meets the parts, resolving each name
// to its index as it comes. Names are indexed under a hash keyed from the system (the keys of
// diagram/system.hpp), so that names chosen to collide cannot slow the resolution down.
class MachineBuilder {
 public:
  explicit MachineBuilder(const diagram::System& system);
  ~MachineBuilder();
  MachineBuilder(const MachineBuilder&) = delete;
  MachineBuilder& operator=(const MachineBuilder&) = delete;

  // The index of the name, which is kept in the machine's bytes the first time it comes.
  // `near` looks first among the names found last and their neighbours, for the names of
  // transitions, which mostly follow the grid.
  NameIndex name(std::string_view name, bool near = false);
  std::string_view keep(std::string_view text) { return machine_.text.keep(text); }

  void cell(NameIndex name);  // kNoName for an empty cell
  // The cell named `name`, as cell(name(name)), and an empty one, as cell(kNoName), in a row
  // whose cells all come through these two: a named cell may be resolved a few cells later,
  // before the row ends and before any other name is.
  void named_cell(std::string_view name);
  void empty_cell();
  void end_row();
  void accept(NameIndex name) { machine_.accept.push_back(name); }
  void start(NameIndex name) { machine_.start = name; }
  // Adds a transition, to be filled in; its reference lasts until the next one is added.
  Transition& transition(Variant variant);
  std::size_t transition_count() const { return machine_.transitions.size(); }
  // Room for about as many transitions as an input of `input_size` bytes holds when they are
  // written plainly with short names, when it can be had; room left unused is never touched.
  void reserve_transitions(std::size_t input_size);
  // Room for about as many names as an input of `input_size` bytes is likely to hold, so that
  // the lists of names and the index do not grow and move name by name: a guess on the low
  // side for the index, whose every page is touched. The room is made once the machine has
  // named enough states to show that its names, and not some other member, fill the input.
  void reserve_names(std::size_t input_size) { input_size_ = input_size; }

  StateMachine finish();

 private:
  struct Names;
  void resolve_pending_cells();
  void make_room_for_names();
  std::size_t input_size_ = 0;

  std::unique_ptr<Names> names_;
  StateMachine machine_;
};

}  // namespace quillmap::format

#include "format/state_machine.hpp"

#include <algorithm>
#include <cstring>
#include <new>

#include "diagram/position_table.hpp"
#include "diagram/system.hpp"

namespace quillmap::format {

namespace {

// The first block is small, so that a machine of a few states takes a few pages at most; each
// next one is as large as all before it, up to a bound, and from there on each is a huge page
// of 2 MiB (large requests are served whole pages at a time), so a large machine takes few
// blocks and no page of one that is half used.
constexpr std::size_t kFirstBlock = 1024;
constexpr std::size_t kLargestSmallBlock = std::size_t{128} << 10;
constexpr std::size_t kLargeBlock = std::size_t{2} << 20;

// A view of an empty text that points somewhere, as the views of kept texts all do.
constexpr char kNothing[1] = {};

// About as many transitions as an input of this size could hold written plainly with short
// names (some fifty bytes each), at most this many up front; beyond that the list grows.
constexpr std::size_t kBytesPerSmallTransition = 50;
constexpr std::size_t kMostTransitionsReserved = std::size_t{1} << 20;

// A state of a drawn machine takes a few hundred bytes of input with its transitions; one
// named in a grid alone takes about ten. The index is made for the first, and the lists for a
// name in every sixty-four bytes where reserved pages cost nothing until touched; a
// WebAssembly module's memory is all there once reserved, so there they are made as the index.
constexpr std::size_t kBytesPerIndexedName = 256;
#ifdef __EMSCRIPTEN__
constexpr std::size_t kBytesPerListedName = kBytesPerIndexedName;
#else
constexpr std::size_t kBytesPerListedName = 64;
#endif
constexpr std::size_t kMostNamesReserved = std::size_t{1} << 22;
// The names a machine holds before room is made for the rest: below this the lists and the
// index grow as they fill, which costs little, and a large input holding a small machine
// (most of it in a member the drawing skips) touches no room it does not use.
constexpr std::size_t kNamesBeforeRoom = 4096;

}  // namespace

std::string_view TextStore::keep(std::string_view text) {
  if (text.empty()) return std::string_view(kNothing, 0);
  if (static_cast<std::size_t>(end_ - next_) < text.size()) {
    const std::size_t grown =
        kept_ < kLargestSmallBlock ? std::max(kept_, kFirstBlock) : kLargeBlock;
    const std::size_t size = std::max(text.size(), grown);
    blocks_.emplace_back(new char[size]);
    next_ = blocks_.back().get();
    end_ = next_ + size;
  }
  char* const at = next_;
  std::memcpy(at, text.data(), text.size());
  next_ += text.size();
  kept_ += text.size();
  return std::string_view(at, text.size());
}

void StateMachine::keep_only_text() {
  std::vector<std::string_view>().swap(names);
  std::vector<Place>().swap(places);
  std::vector<std::uint8_t>().swap(accepting);
  std::vector<NameIndex>().swap(cells);
  std::vector<std::uint32_t>().swap(row_ends);
  std::vector<NameIndex>().swap(accept);
  std::vector<Transition>().swap(transitions);
  start = kNoName;
  named_cell_count = 0;
}

// Named cells waiting to be resolved, each name hashed as it comes and its slot fetched while
// the ones before it wait, so that a large grid's names wait on memory together.
struct PendingCells {
  static constexpr std::size_t kCells = 16;
  static constexpr std::size_t kMostNameBytes = 32;  // a longer name is resolved at once

  struct Cell {
    bool named;
    std::uint8_t size;
    diagram::PositionTable::Hashed hashed;
  };
  std::array<Cell, kCells> cells;
  std::size_t count = 0;
  char names[kCells][kMostNameBytes];

  std::string_view name(std::size_t i) const { return std::string_view(names[i], cells[i].size); }
};

struct MachineBuilder::Names {
  explicit Names(const diagram::System& system) : table(system) {}
  diagram::PositionTable table;
  diagram::PositionTable::RecentEntries recent;
  PendingCells pending;
};

MachineBuilder::MachineBuilder(const diagram::System& system)
    : names_(std::make_unique<Names>(system)) {}

MachineBuilder::~MachineBuilder() = default;

NameIndex MachineBuilder::name(std::string_view name, bool near) {
  if (names_->pending.count != 0) resolve_pending_cells();
  diagram::PositionTable& table = names_->table;
  const diagram::PositionTable::Lookup found =
      table.look_up(name, near ? &names_->recent : nullptr);
  if (found.entry != table.size()) return static_cast<NameIndex>(found.entry);
  const std::string_view kept = machine_.text.keep(name);
  const std::size_t entry = table.add(found, kept, {});
  if (near) names_->recent.entries = {entry, names_->recent.entries[0]};
  machine_.names.push_back(kept);
  if (machine_.names.size() == kNamesBeforeRoom) make_room_for_names();
  return static_cast<NameIndex>(entry);
}

void MachineBuilder::cell(NameIndex name) {
  machine_.cells.push_back(name);
  if (name == kNoName) return;
  ++machine_.named_cell_count;
  if (machine_.places.size() <= name) machine_.places.resize(machine_.names.size());
  const std::size_t row = machine_.row_ends.size();
  const std::size_t begin = row == 0 ? 0 : machine_.row_ends.back();
  machine_.places[name] = Place{static_cast<std::uint32_t>(row),
                                static_cast<std::uint32_t>(machine_.cells.size() - 1 - begin)};
}

void MachineBuilder::named_cell(std::string_view name) {
  PendingCells& pending = names_->pending;
  if (name.size() > PendingCells::kMostNameBytes) {
    cell(this->name(name));
    return;
  }
  PendingCells::Cell& waiting = pending.cells[pending.count];
  std::memcpy(pending.names[pending.count], name.data(), name.size());
  waiting.named = true;
  waiting.size = static_cast<std::uint8_t>(name.size());
  waiting.hashed = names_->table.hash_ahead(name);
  if (++pending.count == PendingCells::kCells) resolve_pending_cells();
}

void MachineBuilder::empty_cell() {
  PendingCells& pending = names_->pending;
  if (pending.count == 0) {
    cell(kNoName);
    return;
  }
  pending.cells[pending.count].named = false;
  if (++pending.count == PendingCells::kCells) resolve_pending_cells();
}

// In the order the cells came, as cell(name(...)) would have resolved each.
void MachineBuilder::resolve_pending_cells() {
  PendingCells& pending = names_->pending;
  diagram::PositionTable& table = names_->table;
  const std::size_t count = pending.count;
  pending.count = 0;
  for (std::size_t i = 0; i < count; ++i) {
    if (!pending.cells[i].named) {
      cell(kNoName);
      continue;
    }
    const std::string_view name = pending.name(i);
    const diagram::PositionTable::Lookup found = table.look_up(name, pending.cells[i].hashed);
    std::size_t entry = found.entry;
    if (entry == table.size()) {
      const std::string_view kept = machine_.text.keep(name);
      entry = table.add(found, kept, {});
      machine_.names.push_back(kept);
      if (machine_.names.size() == kNamesBeforeRoom) make_room_for_names();
    }
    cell(static_cast<NameIndex>(entry));
  }
}

void MachineBuilder::end_row() {
  if (names_->pending.count != 0) resolve_pending_cells();
  machine_.row_ends.push_back(static_cast<std::uint32_t>(machine_.cells.size()));
}

Transition& MachineBuilder::transition(Variant variant) {
  Transition& added = machine_.transitions.emplace_back();
  added.variant = variant;
  return added;
}

void MachineBuilder::reserve_transitions(std::size_t input_size) {
  const std::size_t guess =
      std::min(input_size / kBytesPerSmallTransition, kMostTransitionsReserved);
  if (guess <= machine_.transitions.capacity()) return;
  try {
    machine_.transitions.reserve(guess);
  } catch (const std::bad_alloc&) {
    // Growing as needed still works.
  }
}

void MachineBuilder::make_room_for_names() {
  const std::size_t input_size = input_size_;
  const std::size_t listed = std::min(input_size / kBytesPerListedName, kMostNamesReserved);
  if (listed <= machine_.names.capacity()) return;
  try {
    names_->table.reserve(listed, input_size / kBytesPerIndexedName);
    machine_.names.reserve(listed);
    machine_.places.reserve(listed);
    machine_.cells.reserve(listed);
  } catch (const std::bad_alloc&) {
    // Growing as needed still works.
  }
}

StateMachine MachineBuilder::finish() {
  if (names_->pending.count != 0) resolve_pending_cells();
  const std::size_t count = machine_.names.size();
  machine_.places.resize(count);
  machine_.accepting.assign(count, 0);
  for (const NameIndex name : machine_.accept) machine_.accepting[name] = 1;
  names_.reset();
  return std::move(machine_);
}

}  // namespace quillmap::format

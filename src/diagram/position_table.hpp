// State name to the centre of its circle, for the states of one run.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "diagram/system.hpp"
#include "geometry/point.hpp"

namespace quillmap::diagram {

// SipHash-1-3 of the name's bytes under the key (system.hpp).
std::uint64_t name_hash(NameKey key, std::string_view name);

struct PositionEntry {
  std::string_view name;  // borrowed from the machine
  geometry::Point position;
};

// Every transition looks up one or two names; with a hundred thousand states a table of
// separately allocated nodes cost a cache miss or three per lookup. Here the entries lie
// in one array in the order the states were laid out, which is about the order in which
// transitions name them, and a small open-addressed index of eight bytes a slot finds
// them. An entry keeps its name's first eight bytes, so short names are compared without
// reaching into the machine. Names are compared byte for byte. The table offers the few
// operations of a map that the drawing needs.
//
// The names come from the input, so whoever writes it could pick names that crowd one
// stretch of the index and make every insertion and lookup walk it. The hash is therefore
// keyed with a key each table draws from the system's random source (its System's keys),
// which the input cannot know. And should a name still land more than a bounded number of
// slots past its own, the index is rebuilt under a fresh key: names chosen against one key
// are spread under the next. Nothing but the index depends on the key; entries stay in
// layout order.
class PositionTable {
  struct Entry {
    PositionEntry entry;
    std::uint64_t head;  // the name's first eight bytes, zero-padded
  };

 public:
  // Visits the entries in the order they were first added.
  class const_iterator {
   public:
    const PositionEntry& operator*() const { return entry_->entry; }
    const PositionEntry* operator->() const { return &entry_->entry; }
    const_iterator& operator++() {
      ++entry_;
      return *this;
    }
    bool operator==(const const_iterator& other) const { return entry_ == other.entry_; }

   private:
    friend class PositionTable;
    explicit const_iterator(const Entry* entry) : entry_(entry) {}
    const Entry* entry_;
  };

  // Keys as `system` gives them (system.hpp); without one, a key of the table's own.
  PositionTable() : PositionTable(System{}) {}
  explicit PositionTable(const System& system);

  void reserve(std::size_t count);
  // Room for `count` entries, with an index built for `indexed` of them: the entries' room is
  // touched only as entries come, the index's slots all at once.
  void reserve(std::size_t count, std::size_t indexed);
  // Adds the name, or gives it the new position when it is already there; gives the index of
  // its entry.
  std::size_t insert_or_assign(std::string_view name, geometry::Point position);

  // The entry for the name, or end().
  const_iterator find(std::string_view name) const;

  // The entries a run of lookups found last, the most recent first.
  struct RecentEntries {
    std::array<std::size_t, 2> entries{};
  };
  // find(), trying first the entries within two places of the recent ones, without hashing.
  // Transitions mostly come grouped by their source state and name states laid out near it,
  // so a name is usually one just found or a neighbour in the grid's order; the index's slot,
  // a cache miss in a large table, is then never loaded. `recent` is updated to the entry found.
  const_iterator find_near(std::string_view name, RecentEntries& recent) const;

  // A lookup that may be followed by adding the name it did not find: `entry` is size() when
  // the name is not there, and add() with the same Lookup must then come before any other
  // change to the table. With `recent`, it looks near the recent entries first, as find_near.
  struct Lookup {
    std::size_t entry;
    std::size_t slot;
    std::uint64_t hash;
    std::uint64_t head;
  };
  Lookup look_up(std::string_view name, RecentEntries* recent);
  // Adds the name that `lookup` did not find, borrowing `kept` (the same bytes, kept where
  // they last as long as the table); gives the index of its entry.
  std::size_t add(const Lookup& lookup, std::string_view kept, geometry::Point position);

  // A name's hash taken ahead of its lookup, with the slot it starts at fetched into the cache
  // meanwhile: a large index is far bigger than the cache, so a run of lookups, each hashed
  // ahead of the ones before it, waits on memory for all of them at once rather than in turn.
  struct Hashed {
    std::uint64_t hash;
    std::uint64_t head;
    unsigned rekeys;  // the hash is under the key of this many changes of key
  };
  Hashed hash_ahead(std::string_view name) const;
  // look_up(name, nullptr), with the hash taken ahead (taken again if the key has changed).
  Lookup look_up(std::string_view name, const Hashed& hashed);
  const_iterator begin() const { return const_iterator(entries_.data()); }
  const_iterator end() const { return const_iterator(entries_.data() + entries_.size()); }
  // The position of a name that is in the table; std::out_of_range otherwise.
  const geometry::Point& at(std::string_view name) const;
  std::size_t size() const { return entries_.size(); }
  // The index of an entry that find() gave, in the order the entries were first added.
  std::size_t index_of(const_iterator entry) const {
    return static_cast<std::size_t>(entry.entry_ - entries_.data());
  }

  // Where the index looks for a name: it starts at the slot of the name's hash under the
  // key, modulo the number of slots (a power of two), and walks on one slot at a time.
  NameKey key() const { return key_; }
  std::size_t slot_count() const { return slots_.size(); }

 private:
  // An index slot: the upper half of the name's hash and one more than the entry's index,
  // 0 for a free slot.
  struct Slot {
    std::uint32_t tag;
    std::uint32_t entry;
  };

  // The entry within two places of a recent one that holds the name, or size().
  std::size_t near_entry(std::string_view name, std::uint64_t head, RecentEntries& recent) const;

  static bool holds(const Entry& entry, std::string_view name, std::uint64_t head) {
    return entry.head == head && entry.entry.name.size() == name.size() &&
           (name.size() <= sizeof head || entry.entry.name == name);
  }
  // The slot that holds the name, or the free slot where it would go.
  std::size_t slot_for(std::string_view name, std::uint64_t hash, std::uint64_t head) const;
  // Builds the index afresh with the given number of slots, under a new key first when asked
  // to, and under new keys, a few at most, for as long as some name would lie too far from
  // its own slot.
  void build_index(std::size_t slot_count, bool new_key);
  // Places every entry under the current key; false when one lies too far from its slot.
  bool place_entries();

  // Where the next keys are drawn from; null when they are derived from the key before.
  KeySource keys_;
  NameKey key_;
  std::array<std::uint64_t, 4> hash_start_;  // the hash's state under the key, before any byte
  unsigned rekeys_ = 0;
  std::vector<Entry> entries_;
  std::vector<Slot> slots_;
};

}  // namespace quillmap::diagram

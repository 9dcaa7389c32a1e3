// State name to the centre of its circle, for the states of one run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <vector>

#include "geometry/point.hpp"

namespace quillmap::diagram {

struct PositionEntry {
  std::string_view first;  // the name, borrowed from the machine
  geometry::Point second;  // its position
};

// Every transition looks up one or two names; with a hundred thousand states a table of
// separately allocated nodes cost a cache miss or three per lookup. Here the entries lie
// in one array in the order the states were laid out, which is about the order in which
// transitions name them, and a small open-addressed index of eight bytes a slot finds
// them. An entry keeps its name's first eight bytes, so short names are compared without
// reaching into the machine. Names are compared byte for byte. The table offers the few
// operations of a map that the drawing needs.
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

  PositionTable() = default;
  PositionTable(std::initializer_list<PositionEntry> entries);

  void reserve(std::size_t count);
  // Adds the name, or gives it the new position when it is already there.
  void insert_or_assign(std::string_view name, geometry::Point position);

  // The entry for the name, or end().
  const_iterator find(std::string_view name) const;
  const_iterator begin() const { return const_iterator(entries_.data()); }
  const_iterator end() const { return const_iterator(entries_.data() + entries_.size()); }
  bool contains(std::string_view name) const { return find(name) != end(); }
  // The position of a name that is in the table; std::out_of_range otherwise.
  const geometry::Point& at(std::string_view name) const;
  std::size_t size() const { return entries_.size(); }

 private:
  // An index slot: the upper half of the name's hash and one more than the entry's index,
  // 0 for a free slot.
  struct Slot {
    std::uint32_t tag;
    std::uint32_t entry;
  };

  static std::uint64_t hash_of(std::string_view name);
  static std::uint64_t head_of(std::string_view name);
  // The slot that holds the name, or the free slot where it would go.
  std::size_t slot_for(std::string_view name, std::uint64_t hash, std::uint64_t head) const;
  void grow_index(std::size_t slot_count);

  std::vector<Entry> entries_;
  std::vector<Slot> slots_;
};

}  // namespace quillmap::diagram

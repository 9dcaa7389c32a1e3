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

// One flat array probed in place. Every transition looks up one or two names, and with
// a hundred thousand states a table of separately allocated nodes cost a cache miss or
// three per lookup; here the slot holds the name's hash, its first bytes and the position,
// so a lookup touches one slot and, for names longer than eight bytes, the name itself.
// Names are compared byte for byte. The table offers the few operations of a map that
// the drawing needs.
class PositionTable {
  struct Slot;

 public:
  // Visits the entries in no particular order.
  class const_iterator {
   public:
    const PositionEntry& operator*() const { return slot_->entry; }
    const PositionEntry* operator->() const { return &slot_->entry; }
    const_iterator& operator++() {
      ++slot_;
      skip_unused();
      return *this;
    }
    bool operator==(const const_iterator& other) const { return slot_ == other.slot_; }

   private:
    friend class PositionTable;
    const_iterator(const Slot* slot, const Slot* last) : slot_(slot), last_(last) { skip_unused(); }
    void skip_unused() {
      while (slot_ != last_ && !slot_->used) ++slot_;
    }
    const Slot* slot_;
    const Slot* last_;
  };

  PositionTable() = default;
  PositionTable(std::initializer_list<PositionEntry> entries);

  void reserve(std::size_t count);
  // Adds the name, or gives it the new position when it is already there.
  void insert_or_assign(std::string_view name, geometry::Point position);

  // The entry for the name, or end().
  const_iterator find(std::string_view name) const;
  const_iterator begin() const { return {slots_.data(), slots_.data() + slots_.size()}; }
  const_iterator end() const {
    return {slots_.data() + slots_.size(), slots_.data() + slots_.size()};
  }
  bool contains(std::string_view name) const { return find(name) != end(); }
  // The position of a name that is in the table; std::out_of_range otherwise.
  const geometry::Point& at(std::string_view name) const;
  std::size_t size() const { return size_; }

 private:
  struct Slot {
    std::uint64_t hash = 0;
    std::uint64_t head = 0;  // the name's first eight bytes, zero-padded
    PositionEntry entry;
    bool used = false;
  };

  static std::uint64_t hash_of(std::string_view name);
  static std::uint64_t head_of(std::string_view name);
  const Slot* slot_for(std::string_view name, std::uint64_t hash, std::uint64_t head) const;
  void grow_to(std::size_t slot_count);

  std::vector<Slot> slots_;
  std::size_t size_ = 0;
};

}  // namespace quillmap::diagram

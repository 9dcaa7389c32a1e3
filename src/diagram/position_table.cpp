#include "diagram/position_table.hpp"

#include <cstring>
#include <stdexcept>

namespace quillmap::diagram {

namespace {

// At most half the slots in use keeps the probes short.
std::size_t slots_for(std::size_t count) {
  std::size_t slots = 16;
  while (slots < 2 * count) slots *= 2;
  return slots;
}

}  // namespace

PositionTable::PositionTable(std::initializer_list<PositionEntry> entries) {
  reserve(entries.size());
  for (const PositionEntry& entry : entries) insert_or_assign(entry.first, entry.second);
}

// FNV-1a over the bytes, then a final mix so that the low bits, which pick the slot,
// depend on every byte.
std::uint64_t PositionTable::hash_of(std::string_view name) {
  std::uint64_t hash = 0xcbf29ce484222325ULL;
  for (const char byte : name) {
    hash ^= static_cast<unsigned char>(byte);
    hash *= 0x100000001b3ULL;
  }
  hash ^= hash >> 32;
  hash *= 0xd6e8feb86659fd93ULL;
  return hash ^ (hash >> 32);
}

std::uint64_t PositionTable::head_of(std::string_view name) {
  std::uint64_t head = 0;
  std::memcpy(&head, name.data(), name.size() < sizeof head ? name.size() : sizeof head);
  return head;
}

const PositionTable::Slot* PositionTable::slot_for(std::string_view name, std::uint64_t hash,
                                                   std::uint64_t head) const {
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
    const Slot& slot = slots_[i];
    if (!slot.used) return &slot;
    if (slot.hash == hash && slot.head == head && slot.entry.first.size() == name.size() &&
        (name.size() <= sizeof head || slot.entry.first == name)) {
      return &slot;
    }
  }
}

void PositionTable::reserve(std::size_t count) {
  if (slots_for(count) > slots_.size()) grow_to(slots_for(count));
}

void PositionTable::grow_to(std::size_t slot_count) {
  std::vector<Slot> old = std::move(slots_);
  slots_.assign(slot_count, Slot{});
  for (const Slot& slot : old) {
    if (!slot.used) continue;
    *const_cast<Slot*>(slot_for(slot.entry.first, slot.hash, slot.head)) = slot;
  }
}

void PositionTable::insert_or_assign(std::string_view name, geometry::Point position) {
  if (2 * (size_ + 1) > slots_.size()) grow_to(slots_for(size_ + 1));
  const std::uint64_t hash = hash_of(name);
  const std::uint64_t head = head_of(name);
  auto& slot = *const_cast<Slot*>(slot_for(name, hash, head));
  if (slot.used) {
    slot.entry.second = position;
    return;
  }
  slot = Slot{hash, head, PositionEntry{name, position}, true};
  ++size_;
}

PositionTable::const_iterator PositionTable::find(std::string_view name) const {
  if (size_ == 0) return end();
  const Slot* slot = slot_for(name, hash_of(name), head_of(name));
  return slot->used ? const_iterator(slot, slots_.data() + slots_.size()) : end();
}

const geometry::Point& PositionTable::at(std::string_view name) const {
  const const_iterator entry = find(name);
  if (entry == end()) throw std::out_of_range("no position for this state");
  return entry->second;
}

}  // namespace quillmap::diagram

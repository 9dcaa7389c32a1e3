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

std::uint32_t tag_of(std::uint64_t hash) {
  return static_cast<std::uint32_t>(hash >> 32);
}

}  // namespace

PositionTable::PositionTable(std::initializer_list<PositionEntry> entries) {
  reserve(entries.size());
  for (const PositionEntry& entry : entries) insert_or_assign(entry.first, entry.second);
}

// FNV-1a over the bytes, then a final mix so that both halves, which pick the slot and
// make the tag, depend on every byte.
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

std::size_t PositionTable::slot_for(std::string_view name, std::uint64_t hash,
                                    std::uint64_t head) const {
  const std::size_t mask = slots_.size() - 1;
  const std::uint32_t tag = tag_of(hash);
  for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
    const Slot slot = slots_[i];
    if (slot.entry == 0) return i;
    if (slot.tag != tag) continue;
    const Entry& entry = entries_[slot.entry - 1];
    if (entry.head == head && entry.entry.first.size() == name.size() &&
        (name.size() <= sizeof head || entry.entry.first == name)) {
      return i;
    }
  }
}

void PositionTable::reserve(std::size_t count) {
  entries_.reserve(count);
  if (slots_for(count) > slots_.size()) grow_index(slots_for(count));
}

void PositionTable::grow_index(std::size_t slot_count) {
  slots_.assign(slot_count, Slot{0, 0});
  const std::size_t mask = slot_count - 1;
  for (std::size_t e = 0; e < entries_.size(); ++e) {
    const std::uint64_t hash = hash_of(entries_[e].entry.first);
    std::size_t i = hash & mask;
    while (slots_[i].entry != 0) i = (i + 1) & mask;
    slots_[i] = Slot{tag_of(hash), static_cast<std::uint32_t>(e + 1)};
  }
}

void PositionTable::insert_or_assign(std::string_view name, geometry::Point position) {
  if (2 * (entries_.size() + 1) > slots_.size()) grow_index(slots_for(entries_.size() + 1));
  const std::uint64_t hash = hash_of(name);
  const std::uint64_t head = head_of(name);
  Slot& slot = slots_[slot_for(name, hash, head)];
  if (slot.entry != 0) {
    entries_[slot.entry - 1].entry.second = position;
    return;
  }
  entries_.push_back(Entry{PositionEntry{name, position}, head});
  slot = Slot{tag_of(hash), static_cast<std::uint32_t>(entries_.size())};
}

PositionTable::const_iterator PositionTable::find(std::string_view name) const {
  if (entries_.empty()) return end();
  const Slot slot = slots_[slot_for(name, hash_of(name), head_of(name))];
  return slot.entry == 0 ? end() : const_iterator(entries_.data() + (slot.entry - 1));
}

const geometry::Point& PositionTable::at(std::string_view name) const {
  const const_iterator entry = find(name);
  if (entry == end()) throw std::out_of_range("no position for this state");
  return entry->second;
}

}  // namespace quillmap::diagram

#include "diagram/position_table.hpp"

#include <algorithm>
#include <bit>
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

// How far past its own slot a name may land before the index takes a new key. With half the
// slots in use and a hash the input cannot steer, the farthest name of an index of a million
// slots lies some 30 to 50 slots past its own, and of four million some 40 to 80: only
// chosen names come this far.
constexpr std::size_t kFarthest = 128;
// A table gives up changing its key after this many tries and keeps its slower index.
constexpr unsigned kMostRekeys = 8;

std::uint32_t tag_of(std::uint64_t hash) {
  return static_cast<std::uint32_t>(hash >> 32);
}

template <typename Word>
std::uint64_t load(const char* bytes) {
  Word word;
  std::memcpy(&word, bytes, sizeof word);
  return word;
}

// The bytes are taken in whole loads, overlapping where the name is shorter than the word:
// copying a short name into a zeroed word goes through memory, and the load of the word then
// waits for the copy, on the way to every hash and so to every lookup.
std::uint64_t head_of(std::string_view name) {
  const char* bytes = name.data();
  const std::size_t size = name.size();
  if (size >= 8) return load<std::uint64_t>(bytes);
  if (size >= 4) {
    return load<std::uint32_t>(bytes) | load<std::uint32_t>(bytes + size - 4) << (8 * (size - 4));
  }
  if (size == 0) return 0;
  const auto byte = [&](std::size_t at) {
    return static_cast<std::uint64_t>(static_cast<unsigned char>(bytes[at])) << (8 * at);
  };
  return byte(0) | byte(size / 2) | byte(size - 1);
}

using HashStart = std::array<std::uint64_t, 4>;

HashStart hash_start(NameKey key) {
  return {key.k0 ^ 0x736f6d6570736575ULL, key.k1 ^ 0x646f72616e646f6dULL,
          key.k0 ^ 0x6c7967656e657261ULL, key.k1 ^ 0x7465646279746573ULL};
}

// SipHash-1-3: one compression round a block of eight bytes, three to finish. The name's
// first eight bytes arrive as `head`, which the table keeps anyway; for a name of up to seven
// bytes that is all of it, and the hash costs four rounds.
[[gnu::always_inline]] inline std::uint64_t hash_of(const HashStart& start, std::string_view name,
                                                    std::uint64_t head) {
  std::uint64_t v0 = start[0];
  std::uint64_t v1 = start[1];
  std::uint64_t v2 = start[2];
  std::uint64_t v3 = start[3];
  const auto round = [&] {
    v0 += v1;
    v1 = std::rotl(v1, 13) ^ v0;
    v0 = std::rotl(v0, 32);
    v2 += v3;
    v3 = std::rotl(v3, 16) ^ v2;
    v0 += v3;
    v3 = std::rotl(v3, 21) ^ v0;
    v2 += v1;
    v1 = std::rotl(v1, 17) ^ v2;
    v2 = std::rotl(v2, 32);
  };
  const auto absorb = [&](std::uint64_t block) {
    v3 ^= block;
    round();
    v0 ^= block;
  };

  const std::size_t size = name.size();
  std::uint64_t last = static_cast<std::uint64_t>(size) << 56;
  if (size < 8) {
    last |= head;
  } else {
    absorb(head);
    std::size_t at = 8;
    for (; at + 8 <= size; at += 8) absorb(load<std::uint64_t>(name.data() + at));
    last |= head_of(name.substr(at));
  }
  absorb(last);
  v2 ^= 0xff;
  round();
  round();
  round();
  return v0 ^ v1 ^ v2 ^ v3;
}

// A key made from the key before it, for when no key may or can be drawn.
NameKey derived_key(NameKey key) {
  return NameKey{name_hash(key, "0"), name_hash(key, "1")};
}

bool draw_key(KeySource keys, NameKey& key) {
  return keys != nullptr && keys(&key, sizeof key);
}

NameKey first_key(const System& system) {
  if (system.fixed_key) return *system.fixed_key;
  NameKey key{};
  if (draw_key(system.keys, key)) return key;
  // Without a random source, where the stack and the heap lie is all that changes from one
  // run to the next.
  const int local = 0;
  const std::vector<int> allocated(1);
  return derived_key(NameKey{reinterpret_cast<std::uintptr_t>(&local),
                             reinterpret_cast<std::uintptr_t>(allocated.data())});
}

NameKey next_key(KeySource keys, NameKey key) {
  NameKey next{};
  if (draw_key(keys, next)) return next;
  return derived_key(key);
}

}  // namespace

std::uint64_t name_hash(NameKey key, std::string_view name) {
  return hash_of(hash_start(key), name, head_of(name));
}

PositionTable::PositionTable(const System& system)
    : keys_(system.fixed_key ? nullptr : system.keys),
      key_(first_key(system)),
      hash_start_(hash_start(key_)) {}

std::size_t PositionTable::slot_for(std::string_view name, std::uint64_t hash,
                                    std::uint64_t head) const {
  const std::size_t mask = slots_.size() - 1;
  const std::uint32_t tag = tag_of(hash);
  for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
    const Slot slot = slots_[i];
    if (slot.entry == 0) return i;
    if (slot.tag != tag) continue;
    if (holds(entries_[slot.entry - 1], name, head)) return i;
  }
}

void PositionTable::reserve(std::size_t count) {
  reserve(count, count);
}

void PositionTable::reserve(std::size_t count, std::size_t indexed) {
  entries_.reserve(count);
  if (slots_for(indexed) > slots_.size()) build_index(slots_for(indexed), false);
}

bool PositionTable::place_entries() {
  const std::size_t mask = slots_.size() - 1;
  std::size_t farthest = 0;
  for (std::size_t e = 0; e < entries_.size(); ++e) {
    const Entry& entry = entries_[e];
    const std::uint64_t hash = hash_of(hash_start_, entry.entry.name, entry.head);
    std::size_t i = hash & mask;
    while (slots_[i].entry != 0) i = (i + 1) & mask;
    slots_[i] = Slot{tag_of(hash), static_cast<std::uint32_t>(e + 1)};
    farthest = std::max(farthest, static_cast<std::size_t>((i - hash) & mask));
  }
  return farthest <= kFarthest;
}

void PositionTable::build_index(std::size_t slot_count, bool new_key) {
  slots_.assign(slot_count, Slot{0, 0});
  if (!new_key && place_entries()) return;
  while (rekeys_ < kMostRekeys) {
    key_ = next_key(keys_, key_);
    hash_start_ = hash_start(key_);
    ++rekeys_;
    std::fill(slots_.begin(), slots_.end(), Slot{0, 0});
    if (place_entries()) return;
  }
}

std::size_t PositionTable::insert_or_assign(std::string_view name, geometry::Point position) {
  if (2 * (entries_.size() + 1) > slots_.size()) {
    build_index(slots_for(entries_.size() + 1), false);
  }
  const std::uint64_t head = head_of(name);
  const std::uint64_t hash = hash_of(hash_start_, name, head);
  const std::size_t i = slot_for(name, hash, head);
  Slot& slot = slots_[i];
  if (slot.entry != 0) {
    entries_[slot.entry - 1].entry.position = position;
    return slot.entry - 1;
  }
  entries_.push_back(Entry{PositionEntry{name, position}, head});
  slot = Slot{tag_of(hash), static_cast<std::uint32_t>(entries_.size())};
  if (((i - hash) & (slots_.size() - 1)) > kFarthest && rekeys_ < kMostRekeys) {
    build_index(slots_.size(), true);
  }
  return entries_.size() - 1;
}

PositionTable::const_iterator PositionTable::find(std::string_view name) const {
  if (entries_.empty()) return end();
  const std::uint64_t head = head_of(name);
  const Slot slot = slots_[slot_for(name, hash_of(hash_start_, name, head), head)];
  return slot.entry == 0 ? end() : const_iterator(entries_.data() + (slot.entry - 1));
}

std::size_t PositionTable::near_entry(std::string_view name, std::uint64_t head,
                                      RecentEntries& recent) const {
  constexpr std::size_t kNear = 2;
  const std::size_t count = entries_.size();
  std::array<std::size_t, 2>& around = recent.entries;
  for (std::size_t r = 0; r < around.size(); ++r) {
    const std::size_t centre = std::min(around[r], count - 1);
    const std::size_t first = centre >= kNear ? centre - kNear : 0;
    const std::size_t last = std::min(count, centre + kNear + 1);
    for (std::size_t e = first; e < last; ++e) {
      if (!holds(entries_[e], name, head)) continue;
      if (r != 0) around[1] = around[0];
      around[0] = e;
      return e;
    }
  }
  return count;
}

PositionTable::const_iterator PositionTable::find_near(std::string_view name,
                                                       RecentEntries& recent) const {
  const std::size_t count = entries_.size();
  if (count == 0) return end();
  const std::uint64_t head = head_of(name);
  const std::size_t near = near_entry(name, head, recent);
  if (near != count) return const_iterator(entries_.data() + near);
  const Slot slot = slots_[slot_for(name, hash_of(hash_start_, name, head), head)];
  if (slot.entry == 0) return end();
  recent.entries = {slot.entry - 1, recent.entries[0]};
  return const_iterator(entries_.data() + (slot.entry - 1));
}

PositionTable::Lookup PositionTable::look_up(std::string_view name, RecentEntries* recent) {
  const std::uint64_t head = head_of(name);
  if (recent != nullptr && !entries_.empty()) {
    const std::size_t near = near_entry(name, head, *recent);
    if (near != entries_.size()) return Lookup{near, 0, 0, head};
  }
  if (2 * (entries_.size() + 1) > slots_.size()) {
    build_index(slots_for(entries_.size() + 1), false);
  }
  const std::uint64_t hash = hash_of(hash_start_, name, head);
  const std::size_t i = slot_for(name, hash, head);
  const Slot slot = slots_[i];
  if (slot.entry == 0) return Lookup{entries_.size(), i, hash, head};
  if (recent != nullptr) recent->entries = {slot.entry - 1, recent->entries[0]};
  return Lookup{slot.entry - 1, i, hash, head};
}

PositionTable::Hashed PositionTable::hash_ahead(std::string_view name) const {
  const std::uint64_t head = head_of(name);
  const std::uint64_t hash = hash_of(hash_start_, name, head);
  if (!slots_.empty()) __builtin_prefetch(&slots_[hash & (slots_.size() - 1)]);
  return Hashed{hash, head, rekeys_};
}

PositionTable::Lookup PositionTable::look_up(std::string_view name, const Hashed& hashed) {
  if (2 * (entries_.size() + 1) > slots_.size()) {
    build_index(slots_for(entries_.size() + 1), false);
  }
  const std::uint64_t hash =
      hashed.rekeys == rekeys_ ? hashed.hash : hash_of(hash_start_, name, hashed.head);
  const std::size_t i = slot_for(name, hash, hashed.head);
  const Slot slot = slots_[i];
  if (slot.entry == 0) return Lookup{entries_.size(), i, hash, hashed.head};
  return Lookup{slot.entry - 1, i, hash, hashed.head};
}

std::size_t PositionTable::add(const Lookup& lookup, std::string_view kept,
                               geometry::Point position) {
  entries_.push_back(Entry{PositionEntry{kept, position}, lookup.head});
  slots_[lookup.slot] = Slot{tag_of(lookup.hash), static_cast<std::uint32_t>(entries_.size())};
  if (((lookup.slot - lookup.hash) & (slots_.size() - 1)) > kFarthest && rekeys_ < kMostRekeys) {
    build_index(slots_.size(), true);
  }
  return entries_.size() - 1;
}

const geometry::Point& PositionTable::at(std::string_view name) const {
  const const_iterator entry = find(name);
  if (entry == end()) throw std::out_of_range("no position for this state");
  return entry->position;
}

}  // namespace quillmap::diagram

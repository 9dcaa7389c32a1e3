#include "support/crowding_names.hpp"

#include <cstdint>
#include <string_view>

namespace quillmap::test {

namespace {

std::uint64_t unkeyed_hash(std::string_view name) {
  std::uint64_t hash = 0xcbf29ce484222325ULL;
  for (const char byte : name) {
    hash ^= static_cast<unsigned char>(byte);
    hash *= 0x100000001b3ULL;
  }
  hash ^= hash >> 32;
  hash *= 0xd6e8feb86659fd93ULL;
  return hash ^ (hash >> 32);
}

// The table's index for `count` names: the smallest power of two from 16 up that is at least
// twice the count.
std::size_t slots_for(std::size_t count) {
  std::size_t slots = 16;
  while (slots < 2 * count) slots *= 2;
  return slots;
}

}  // namespace

std::vector<std::string> crowding_names(std::size_t count, Crowding crowding) {
  const std::size_t slots = slots_for(count);
  std::vector<std::string> names;
  names.reserve(count);
  for (std::size_t i = 0; names.size() < count; ++i) {
    std::string name(1, 's');
    name += std::to_string(i);
    std::uint64_t hash = 0;
    switch (crowding) {
      case Crowding::None:
        break;
      case Crowding::Unkeyed:
        hash = unkeyed_hash(name);
        break;
      case Crowding::Keyed:
        hash = diagram::name_hash(kKnownNameKey, name);
        break;
    }
    if ((hash & (slots - 1)) < slots / 32) names.push_back(std::move(name));
  }
  return names;
}

}  // namespace quillmap::test

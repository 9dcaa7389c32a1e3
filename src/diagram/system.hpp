// What the drawing takes from the system it runs on, handed in as a value: where the canvas's
// large blocks come from, and where the position tables' keys are drawn from. Nothing in the
// drawing keeps any of it beyond the canvas or the table it was handed to, so drawings on any
// number of threads at once share nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace quillmap::diagram {

// Where blocks of 2 MiB and more come from: `take(size, alignment)` gives fresh zeroed memory
// of `size` bytes starting at a multiple of `alignment`, or nullptr when there is none, and
// `give_back` returns such a block with the same size and alignment. Both may be called from
// any thread. With no source, or when it has no block to give, a large block comes from
// operator new.
struct LargeBlockSource {
  void* (*take)(std::size_t size, std::size_t alignment) = nullptr;
  void (*give_back)(void* block, std::size_t size, std::size_t alignment) = nullptr;
};

// The 128-bit key of the names' hash (position_table.hpp).
struct NameKey {
  std::uint64_t k0;
  std::uint64_t k1;
};

// Where a table's keys are drawn from: fills the buffer with unpredictable bytes, or returns
// false when it has none; it may be called from any thread.
using KeySource = bool (*)(void* buffer, std::size_t size);

struct System {
  LargeBlockSource large_blocks{};
  // Each table draws its first key from here, and a fresh one whenever it has to change its
  // key. Without a source, or when it fails, a table makes its first key from where the stack
  // and the heap lie, and each next one from the key before it.
  KeySource keys = nullptr;
  // For tests and benchmarks: every table starts with this key instead of a drawn one, and a
  // table that has to change its key derives the next one from it instead of drawing one, so
  // that a run repeats exactly.
  std::optional<NameKey> fixed_key{};
};

}  // namespace quillmap::diagram

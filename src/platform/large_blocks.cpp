// Where the process's large blocks of memory come from.
//
// A run fills a handful of large blocks: the machine's transitions, the grid's rows and the
// document text. (The canvas takes its 2 MiB blocks from the system itself and gives each
// back as soon as it has been written out, see diagram/canvas_lists.hpp.) Every request of
// kLargeRequest bytes or more is served by a block of its own from the system, aligned to
// 2 MiB and backed by huge pages where the system has them; smaller requests go to malloc.
// This file replaces the global operator new and delete, so it is linked into the executable
// only.
//
// The program has one thread, so the table of live blocks needs no lock.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>

#include "platform/platform.hpp"

namespace {

// A fault of a 4 KiB page costs about a fiftieth of one of a whole huge page, so from an
// eighth of a huge page up (a document of a thousand states, the name lists of ten thousand),
// a huge page of its own is faster than faulting the block in 4 KiB at a time; below that it
// only adds memory.
constexpr std::size_t kLargeRequest = std::size_t{256} << 10;
constexpr std::size_t kBlockAlignment = std::size_t{2} << 20;

struct LiveBlock {
  void* start = nullptr;
  std::size_t size = 0;
};

// A run holds a few dozen large blocks at most; when the table is full, a request falls
// back to malloc, which is always safe.
LiveBlock live_blocks[64];

void* large_block(std::size_t size) {
  for (LiveBlock& entry : live_blocks) {
    if (entry.start != nullptr) continue;
    void* block = quillmap::platform::map_block(size, kBlockAlignment);
    if (block == nullptr) return nullptr;
    entry = LiveBlock{block, size};
    return block;
  }
  return std::malloc(size);
}

// Only a pointer at a 2 MiB boundary can be one of the blocks; malloc's pointers almost
// never are, so the table is rarely looked at.
bool release_if_large(void* pointer) {
  if ((reinterpret_cast<std::uintptr_t>(pointer) & (kBlockAlignment - 1)) != 0) return false;
  for (LiveBlock& entry : live_blocks) {
    if (entry.start != pointer) continue;
    quillmap::platform::release_block(entry.start, entry.size, kBlockAlignment);
    entry = LiveBlock{};
    return true;
  }
  return false;
}

}  // namespace

void* operator new(std::size_t size) {
  void* pointer = size >= kLargeRequest ? large_block(size) : std::malloc(size != 0 ? size : 1);
  if (pointer == nullptr) throw std::bad_alloc();
  return pointer;
}

void* operator new[](std::size_t size) {
  return operator new(size);
}

void operator delete(void* pointer) noexcept {
  if (pointer == nullptr || release_if_large(pointer)) return;
  std::free(pointer);
}

void operator delete[](void* pointer) noexcept {
  operator delete(pointer);
}
void operator delete(void* pointer, std::size_t) noexcept {
  operator delete(pointer);
}
void operator delete[](void* pointer, std::size_t) noexcept {
  operator delete(pointer);
}

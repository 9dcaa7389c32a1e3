// Where the process's large blocks of memory come from.
//
// A run fills a handful of large blocks: the machine's transitions, the grid's rows and the
// document text. (The canvas takes its 2 MiB blocks from the system itself and gives each
// back as soon as it has been written out, see diagram/canvas_lists.hpp.) Every request of
// a whole huge page or more is served by a block of its own from the system, aligned to
// 2 MiB and backed by huge pages where the system has them. Requests from kLargeRequest up to
// a huge page share huge pages: each is cut from the page taken last while it has room, and a
// page goes back to the system once every request cut from it is freed. A huge page is zeroed
// whole when it is first touched, so three tables of a few hundred kilobytes cost one page's
// zeroing rather than three. Smaller requests go to malloc.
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
// a huge page is faster than faulting the block in 4 KiB at a time; below that it only adds
// memory. Shared requests are cut at multiples of kSharedAlignment.
constexpr std::size_t kLargeRequest = std::size_t{256} << 10;
constexpr std::size_t kBlockAlignment = std::size_t{2} << 20;
constexpr std::size_t kSharedAlignment = 64;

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

// A huge page that requests share, and how many of them are still live.
struct SharedPage {
  char* start = nullptr;
  std::size_t used = 0;
  std::size_t live = 0;
};

// A run shares a page or two; with every entry in use a request gets a block of its own.
SharedPage shared_pages[8];
SharedPage* current_page = nullptr;
// The lowest and highest address any shared page covers, so that freeing a pointer outside
// them looks at no entry.
std::uintptr_t shared_low = ~std::uintptr_t{0};
std::uintptr_t shared_high = 0;

void* shared_block(std::size_t size) {
  size = (size + kSharedAlignment - 1) & ~(kSharedAlignment - 1);
  if (current_page == nullptr || kBlockAlignment - current_page->used < size) {
    current_page = nullptr;
    for (SharedPage& page : shared_pages) {
      if (page.start != nullptr) continue;
      void* block = quillmap::platform::map_block(kBlockAlignment, kBlockAlignment);
      if (block == nullptr) return nullptr;
      page = SharedPage{static_cast<char*>(block), 0, 0};
      const auto low = reinterpret_cast<std::uintptr_t>(block);
      if (low < shared_low) shared_low = low;
      if (low + kBlockAlignment > shared_high) shared_high = low + kBlockAlignment;
      current_page = &page;
      break;
    }
    if (current_page == nullptr) return large_block(size);
  }
  char* const block = current_page->start + current_page->used;
  current_page->used += size;
  ++current_page->live;
  return block;
}

bool release_if_shared(void* pointer) {
  const auto address = reinterpret_cast<std::uintptr_t>(pointer);
  if (address < shared_low || address >= shared_high) return false;
  for (SharedPage& page : shared_pages) {
    const auto start = reinterpret_cast<std::uintptr_t>(page.start);
    if (page.start == nullptr || address < start || address - start >= kBlockAlignment) continue;
    if (--page.live == 0) {
      quillmap::platform::release_block(page.start, kBlockAlignment, kBlockAlignment);
      if (current_page == &page) current_page = nullptr;
      page = SharedPage{};
    }
    return true;
  }
  return false;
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
  void* pointer = size >= kBlockAlignment ? large_block(size)
                  : size >= kLargeRequest ? shared_block(size)
                                          : std::malloc(size != 0 ? size : 1);
  if (pointer == nullptr) throw std::bad_alloc();
  return pointer;
}

void* operator new[](std::size_t size) {
  return operator new(size);
}

void operator delete(void* pointer) noexcept {
  if (pointer == nullptr || release_if_shared(pointer) || release_if_large(pointer)) return;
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

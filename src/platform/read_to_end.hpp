// Reading an open descriptor to its end into memory, for the programs that hold their input
// whole (the checker, the exporter); the drawing itself reads through the 8192-byte source.
#pragma once

#include <cstddef>
#include <string>

#include "platform/platform.hpp"

namespace quillmap::platform {

// Appends everything `fd` gives until its end to `bytes`; returns the error of a failed read, 0
// when the end was reached. Room for a regular file is reserved at once, so a file too big to
// hold throws std::bad_alloc before anything is read.
inline int read_to_end(int fd, std::string& bytes) {
  bytes.reserve(bytes.size() + regular_file_size(fd));
  constexpr std::size_t kChunk = 1 << 16;
  for (;;) {
    const std::size_t filled = bytes.size();
    bytes.resize(filled + kChunk);
    const ReadResult result = read_some(fd, bytes.data() + filled, kChunk);
    bytes.resize(filled + result.count);
    if (result.error != 0) return result.error;
    if (result.count == 0) return 0;
  }
}

}  // namespace quillmap::platform

// The reader's file-backed source: bytes from an open file descriptor, through the seam.
#pragma once

#include <cstddef>

#include "format/byte_source.hpp"

namespace quillmap::platform {

// An open file descriptor, read through a buffer of its own; the descriptor stays open.
class FileSource final : public format::ByteSource {
 public:
  static constexpr std::size_t buffer_size = 8192;
  explicit FileSource(int fd);

  std::size_t size_hint() const override { return size_hint_; }

 protected:
  bool refill() override;

 private:
  int fd_;
  std::size_t size_hint_;
  char buffer_[buffer_size];
};

}  // namespace quillmap::platform

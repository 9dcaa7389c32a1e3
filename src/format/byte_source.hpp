// The byte stream the specification reader consumes; its file-backed side belongs to the
// operating-system seam (platform/file_source.hpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace quillmap::format {

// Bytes are handed out one at a time from a buffer through an inline, non-virtual path;
// only an empty buffer costs a virtual call. The end of input and a failed read both end
// the stream for good, and a failed read keeps the system's text for its error.
class ByteSource {
 public:
  static constexpr int end_of_stream = -1;

  ByteSource(const ByteSource&) = delete;
  ByteSource& operator=(const ByteSource&) = delete;
  virtual ~ByteSource() = default;

  // The next byte as 0..255, or end_of_stream at the end of input or after a failed read.
  int next() {
    if (cursor_ != end_) return static_cast<unsigned char>(*cursor_++);
    return next_after_refill();
  }

  // How many bytes the whole input holds, when that is known beforehand (a regular file, a
  // buffer); 0 otherwise. Only a guess for reserving room: a file may change while it is read.
  virtual std::size_t size_hint() const { return 0; }

  bool failed() const { return failed_; }
  // The failed read's error in the form every file error is shown in; empty otherwise.
  const std::string& failure_text() const { return failure_text_; }

  // The fetched bytes not handed out yet, for scanners that take runs of bytes at once.
  const char* buffered_begin() const { return cursor_; }
  const char* buffered_end() const { return end_; }
  void consume_to(const char* position) { cursor_ = position; }

  // The bytes of the buffer that have been handed out already start at buffer_start(), at
  // buffer_offset() in the input.
  const char* buffer_start() const { return buffer_start_; }
  std::uint64_t buffer_offset() const { return buffer_offset_; }

  // How many bytes of the input have been handed out or consumed so far.
  std::uint64_t offset() const {
    return buffer_offset_ + static_cast<std::uint64_t>(cursor_ - buffer_start_);
  }

 protected:
  ByteSource() = default;

  void set_buffer(const char* begin, const char* end) {
    buffer_offset_ += static_cast<std::uint64_t>(end_ - buffer_start_);
    buffer_start_ = begin;
    cursor_ = begin;
    end_ = end;
  }
  void set_failure(std::string text) {
    failed_ = true;
    failure_text_ = std::move(text);
  }

  // Called when the buffer is used up: makes more bytes available with set_buffer and
  // returns true, or returns false at the end of input (after set_failure when the read
  // failed). It is never called again once it has returned false.
  virtual bool refill() = 0;

 private:
  int next_after_refill();

  const char* cursor_ = nullptr;
  const char* end_ = nullptr;
  const char* buffer_start_ = nullptr;
  std::uint64_t buffer_offset_ = 0;  // of buffer_start_ in the input
  bool finished_ = false;
  bool failed_ = false;
  std::string failure_text_;
};

// Bytes already in memory; the caller keeps them alive while the source is read.
class MemorySource final : public ByteSource {
 public:
  explicit MemorySource(std::string_view bytes) : size_(bytes.size()) {
    set_buffer(bytes.data(), bytes.data() + bytes.size());
  }

  std::size_t size_hint() const override { return size_; }

 protected:
  bool refill() override { return false; }

 private:
  std::size_t size_;
};

}  // namespace quillmap::format

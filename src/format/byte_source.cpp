#include "format/byte_source.hpp"

#include "platform/platform.hpp"

namespace quillmap::format {

int ByteSource::next_after_refill() {
  // A terminal or a pipe may yield bytes again after a read of zero; the reader has
  // already seen the end of its document by then, so the stream stays ended.
  while (!finished_) {
    if (!refill()) {
      finished_ = true;
      set_buffer(nullptr, nullptr);
      break;
    }
    if (cursor_ != end_) return static_cast<unsigned char>(*cursor_++);
  }
  return end_of_stream;
}

FileSource::FileSource(int fd) : fd_(fd), size_hint_(platform::regular_file_size(fd)) {}

bool FileSource::refill() {
  const platform::ReadResult result = platform::read_some(fd_, buffer_, buffer_size);
  if (result.error != 0) {
    set_failure(platform::error_text(result.error));
    return false;
  }
  if (result.count == 0) return false;
  set_buffer(buffer_, buffer_ + result.count);
  return true;
}

}  // namespace quillmap::format

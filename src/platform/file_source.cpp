#include "platform/file_source.hpp"

#include "platform/platform.hpp"

namespace quillmap::platform {

FileSource::FileSource(int fd) : fd_(fd), size_hint_(regular_file_size(fd)) {}

bool FileSource::refill() {
  const ReadResult result = read_some(fd_, buffer_, buffer_size);
  if (result.error != 0) {
    set_failure(error_text(result.error));
    return false;
  }
  if (result.count == 0) return false;
  set_buffer(buffer_, buffer_ + result.count);
  return true;
}

}  // namespace quillmap::platform

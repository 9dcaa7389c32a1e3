#include "format/byte_source.hpp"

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

}  // namespace quillmap::format

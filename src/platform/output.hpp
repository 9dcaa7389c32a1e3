// Writing a whole buffer through a write-some primitive: the seam that lets tests feed
// short writes and writes that take nothing.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/platform.hpp"

namespace quillmap {

inline constexpr std::string_view kShortWriteText = "failed to write whole buffer";

// Repeats `write_some(data, size) -> platform::WriteResult` until every byte is taken.
// Returns the error text of the first failure; a write that takes no bytes is a failure.
template <class WriteSome>
std::optional<std::string> write_all(std::string_view data, WriteSome&& write_some) {
  while (!data.empty()) {
    const platform::WriteResult result = write_some(data.data(), data.size());
    if (result.error != 0) return platform::error_text(result.error);
    if (result.count == 0) return std::string(kShortWriteText);
    data.remove_prefix(result.count < data.size() ? result.count : data.size());
  }
  return std::nullopt;
}

inline std::optional<std::string> write_all_to(int fd, std::string_view data) {
  return write_all(data, [fd](const char* bytes, std::size_t size) {
    return platform::write_some(fd, bytes, size);
  });
}

// Writes `data` over the file open as fd (see platform::open_for_writing): room for all of it
// is reserved first, so that an existing file whose new content cannot be had keeps its old
// content, then the data is written from the start and the file is cut to its length.
// Returns the error text of the first failure.
inline std::optional<std::string> write_over_file(int fd, std::string_view data) {
  if (const int error = platform::reserve_output_space(fd, data.size())) {
    return platform::error_text(error);
  }
  if (auto failure = write_all_to(fd, data)) return failure;
  if (const int error = platform::cut_output_to(fd, data.size())) {
    return platform::error_text(error);
  }
  return std::nullopt;
}

}  // namespace quillmap

#include "text/editor_places.hpp"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace quillmap::text {

namespace {

// The characters of `bytes`: every byte but a continuation byte begins one.
std::uint64_t characters(const char* bytes, std::size_t size) {
  std::uint64_t count = 0;
  for (std::size_t i = 0; i < size; ++i) {
    count += (static_cast<unsigned char>(bytes[i]) & 0xc0) != 0x80;
  }
  return count;
}

// Moves `at` from `from` to `to` in a text whose lines end at line feeds alone: each line is
// found by a search for its end and its columns counted at once.
void advance_by_line_feeds(std::string_view text, std::size_t from, std::size_t to,
                           EditorPlace& at) {
  const char* data = text.data();
  std::size_t line = from;
  while (const void* found = std::memchr(data + line, '\n', to - line)) {
    ++at.line;
    at.column = 1;
    line = static_cast<std::size_t>(static_cast<const char*>(found) - data) + 1;
  }
  at.column += characters(data + line, to - line);
}

// The same, byte by byte, where a carriage return may end a line too.
void advance_by_bytes(std::string_view text, std::size_t from, std::size_t to, EditorPlace& at) {
  for (std::size_t i = from; i < to; ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte == '\n' || (byte == '\r' && (i + 1 == text.size() || text[i + 1] != '\n'))) {
      ++at.line;
      at.column = 1;
    } else if ((byte & 0xc0) != 0x80) {
      // A carriage return before a line feed stays on its line, as the last column.
      ++at.column;
    }
  }
}

}  // namespace

EditorPlaces::EditorPlaces(std::string_view text)
    : text_(text),
      line_feeds_only_(text.empty() || std::memchr(text.data(), '\r', text.size()) == nullptr) {}

EditorPlace EditorPlaces::at(std::uint64_t offset) {
  const auto to = static_cast<std::size_t>(std::min<std::uint64_t>(offset, text_.size()));
  if (to > reached_) {
    if (line_feeds_only_) {
      advance_by_line_feeds(text_, reached_, to, at_);
    } else {
      advance_by_bytes(text_, reached_, to, at_);
    }
    reached_ = to;
  }
  return at_;
}

void find_editor_places(std::string_view text, std::span<const std::uint64_t> offsets,
                        std::span<EditorPlace> places) {
  EditorPlaces walk(text);
  for (std::size_t next = 0; next < offsets.size(); ++next) places[next] = walk.at(offsets[next]);
}

}  // namespace quillmap::text

#include "text/editor_places.hpp"

#include <cstddef>

namespace quillmap::text {

void find_editor_places(std::string_view text, std::span<const std::uint64_t> offsets,
                        std::span<EditorPlace> places) {
  EditorPlace at;
  std::size_t next = 0;
  for (std::size_t i = 0; i < text.size() && next < offsets.size(); ++i) {
    while (next < offsets.size() && offsets[next] <= i) places[next++] = at;
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte == '\n' || (byte == '\r' && (i + 1 == text.size() || text[i + 1] != '\n'))) {
      ++at.line;
      at.column = 1;
    } else if ((byte & 0xc0) != 0x80) {
      // A carriage return before a line feed stays on its line, as the last column.
      ++at.column;
    }
  }
  while (next < offsets.size()) places[next++] = at;
}

}  // namespace quillmap::text

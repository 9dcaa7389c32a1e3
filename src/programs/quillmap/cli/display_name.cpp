#include "cli/display_name.hpp"

#include "cli/argument_definitions.hpp"
#include "text/utf8.hpp"

namespace quillmap::cli {

std::string display_name(std::string_view program_path) {
  // Path components as the system reads them: empty and "." components name nothing, and a
  // path ending in ".." has no file name.
  std::string_view last;
  std::size_t start = 0;
  while (start <= program_path.size()) {
    std::size_t end = program_path.find('/', start);
    if (end == std::string_view::npos) end = program_path.size();
    const std::string_view component = program_path.substr(start, end - start);
    if (!component.empty() && component != ".") last = component;
    start = end + 1;
  }
  if (last.empty() || last == ".." || !text::is_valid_utf8(last)) return std::string(command_name);
  return std::string(last);
}

}  // namespace quillmap::cli

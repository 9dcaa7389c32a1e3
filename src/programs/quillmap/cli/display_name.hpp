// The program name shown in usage lines.
#pragma once

#include <string>
#include <string_view>

namespace quillmap::cli {

// The file-name component of the program path as invoked, when there is one and it is valid
// UTF-8; otherwise the command name.
std::string display_name(std::string_view program_path);

}  // namespace quillmap::cli

// Drawing a machine read from an open file descriptor, as the program reads its input: through
// a buffer of 8192 bytes, never holding the whole text.
#pragma once

#include <quillmap/quillmap.hpp>

namespace quillmap {

// Draws the machine read from the open file descriptor `fd` to its end; `fd` stays open. An
// unknown state's failure carries no span, since the text is not kept.
Result render_machine_fd(int fd) noexcept;

}  // namespace quillmap

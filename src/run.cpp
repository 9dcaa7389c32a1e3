#include "run.hpp"

#include "platform.hpp"

namespace quillmap {

int run(int argc, char** argv) {
  platform::remember_arguments(argc, argv);
  platform::ignore_broken_pipe_signal();
  return 0;
}

}  // namespace quillmap

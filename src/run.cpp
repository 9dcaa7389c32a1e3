#include "run.hpp"

#include "cli/args.hpp"
#include "platform.hpp"

namespace quillmap {

int run(int argc, char** argv) {
  platform::remember_arguments(argc, argv);
  platform::ignore_broken_pipe_signal();
  const cli::Args args = cli::Args::parse();
  (void)args;
  return 0;
}

}  // namespace quillmap

// The run driver: one straight pass from the command line to the written document, and the
// one place where failures become messages and exit statuses.
#pragma once

#include "diagram/system.hpp"

namespace quillmap {

// Runs the whole job and returns the exit status.
int run(int argc, char** argv);
// The same, drawing with `system` instead of the platform's (api/drawing.hpp).
int run(int argc, char** argv, const diagram::System& system);

}  // namespace quillmap

// The run driver: one straight pass from the command line to the written document, and the
// one place where failures become messages and exit statuses.
#pragma once

namespace quillmap {

// Runs the whole job and returns the exit status.
int run(int argc, char** argv);

}  // namespace quillmap

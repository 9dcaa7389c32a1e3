// quillmap-check: reads each named machine, draws it and reports its failure or its warnings,
// a line per finding on standard output. Status 1 when a file could not be read or drawn (or,
// with --strict, gave a warning), 2 for a command line it cannot take, 0 otherwise.
#pragma once

namespace quillmap::check {

int run(int argc, char** argv);

}  // namespace quillmap::check

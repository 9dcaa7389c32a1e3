/*
 * Hands the process arguments to the checker and returns its exit status.
 */
#include "check_run.hpp"

int main(int argc, char** argv) {
  return quillmap::check::run(argc, argv);
}

/*
 * Passes the process arguments to the run driver and returns its status.
 */
#include "run.hpp"

int main(int argc, char** argv) {
  return quillmap::run(argc, argv);
}

/*
 * Passes the process arguments to the export driver and returns its status.
 */
#include "export_run.hpp"

int main(int argc, char** argv) {
  return quillmap::exporting::run(argc, argv);
}

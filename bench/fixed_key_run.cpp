// quillmap itself, with the position table's key fixed to the one the keyed crowding names
// are built against instead of drawn for the process: the case where the input knows the key.
// It writes the same bytes as quillmap; only the index inside differs.

#include "run.hpp"
#include "support/crowding_names.hpp"

int main(int argc, char** argv) {
  quillmap::diagram::fix_name_key(quillmap::test::kKnownNameKey);
  return quillmap::run(argc, argv);
}

// quillmap itself, with the position table's key fixed to the one the keyed crowding names
// are built against instead of drawn for each table: the case where the input knows the key.
// It writes the same bytes as quillmap; only the index inside differs.

#include "api/drawing.hpp"
#include "run.hpp"
#include "support/crowding_names.hpp"

int main(int argc, char** argv) {
  quillmap::diagram::System system = quillmap::platform_system();
  system.fixed_key = quillmap::test::kKnownNameKey;
  return quillmap::run(argc, argv, system);
}

// Writes a generated machine twice: as a quillmap specification and as the same diagram
// for a general graph renderer, every node pinned where quillmap puts it.
//
//   quillmap_generate <states> <seed> <specification.json> <graph.dot>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "machine_generator.hpp"

namespace {

bool write_file(const char* path, const std::string& text) {
  std::FILE* out = std::fopen(path, "wb");
  if (out == nullptr) {
    std::perror(path);
    return false;
  }
  const bool written = std::fwrite(text.data(), 1, text.size(), out) == text.size();
  if (std::fclose(out) != 0 || !written) {
    std::perror(path);
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fputs("usage: quillmap_generate <states> <seed> <specification.json> <graph.dot>\n",
               stderr);
    return 2;
  }
  const std::size_t states = std::strtoull(argv[1], nullptr, 10);
  if (states == 0) {
    std::fputs("quillmap_generate: the machine needs at least one state\n", stderr);
    return 2;
  }
  const auto machine =
      quillmap::bench::generate_machine(states, std::strtoull(argv[2], nullptr, 10));
  return write_file(argv[3], machine.specification) && write_file(argv[4], machine.graph) ? 0 : 1;
}

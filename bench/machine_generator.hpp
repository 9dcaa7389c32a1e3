// Machines of any size for measuring quillmap, as a specification and as the same diagram
// for a general graph renderer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace quillmap::bench {

struct GeneratedMachine {
  std::string specification;  // quillmap's JSON, one transition per line
  std::string graph;          // the same states and edges, every node pinned
};

// A grid of uniquely named states about as wide as it is tall, with a few empty cells and
// about a tenth of the states accepting. Each state connects to its right neighbour (a
// straight arrow or an arc of either sweep, either way round), often to the state below
// it, and now and then to itself with a loop above or below. Labels have one to four
// characters. The same states and seed always give the same texts.
GeneratedMachine generate_machine(std::size_t states, std::uint64_t seed);

}  // namespace quillmap::bench

// Writes a machine of any size twice: as a quillmap specification and as the same
// diagram for a general graph renderer, every node pinned where quillmap puts it.
//
//   quillmap_generate <states> <seed> <specification.json> <graph.dot>
//
// The machine is a grid of uniquely named states about as wide as it is tall, with a few
// empty cells and about a tenth of the states accepting. Each state connects to its right
// neighbour (a straight arrow or an arc, either way round), often to the state below it,
// and now and then to itself with a loop above or below. The same states and seed always
// give the same two files, byte for byte.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace {

class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}

  std::uint64_t next() {
    std::uint64_t x = (state_ += 0x9e3779b97f4a7c15ULL);
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
    return x ^ (x >> 31);
  }
  // True with probability numerator / denominator.
  bool chance(std::uint64_t numerator, std::uint64_t denominator) {
    return next() % denominator < numerator;
  }
  std::uint64_t below(std::uint64_t bound) { return next() % bound; }

 private:
  std::uint64_t state_;
};

struct Edge {
  enum class Kind { Straight, Arc, Loop } kind;
  std::size_t from;
  std::size_t to;
  std::string label;
  bool clockwise_or_bottom;
};

struct Machine {
  std::vector<std::vector<std::optional<std::size_t>>> grid;  // state indices
  std::vector<bool> accepting;
  std::vector<std::size_t> row;
  std::vector<std::size_t> column;
  std::vector<Edge> edges;
};

std::string name(std::size_t state) {
  std::string text(1, 's');
  text += std::to_string(state);
  return text;
}

std::string label(Random& random) {
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::string text;
  const std::uint64_t length = 1 + random.below(4);
  for (std::uint64_t i = 0; i < length; ++i) text += kLetters[random.below(sizeof kLetters - 1)];
  return text;
}

Machine generate(std::size_t states, std::uint64_t seed) {
  Random random(seed);
  Machine machine;
  const auto columns = static_cast<std::size_t>(std::ceil(std::sqrt(static_cast<double>(states))));
  std::size_t placed = 0;
  while (placed < states) {
    auto& cells = machine.grid.emplace_back();
    for (std::size_t c = 0; c < columns && placed < states; ++c) {
      // The first cell is never empty, so the start state sits at the top left.
      if (placed > 0 && random.chance(1, 20)) {
        cells.emplace_back();
        continue;
      }
      cells.emplace_back(placed);
      machine.accepting.push_back(random.chance(1, 10));
      machine.row.push_back(machine.grid.size() - 1);
      machine.column.push_back(c);
      ++placed;
    }
  }

  auto connect = [&](std::size_t a, std::size_t b) {
    const bool reverse = random.chance(1, 2);
    const Edge::Kind kind = random.chance(1, 2) ? Edge::Kind::Straight : Edge::Kind::Arc;
    machine.edges.push_back({kind, reverse ? b : a, reverse ? a : b, label(random),
                             random.chance(1, 2)});
  };
  for (std::size_t r = 0; r < machine.grid.size(); ++r) {
    const auto& cells = machine.grid[r];
    for (std::size_t c = 0; c < cells.size(); ++c) {
      if (!cells[c]) continue;
      const std::size_t state = *cells[c];
      if (c + 1 < cells.size() && cells[c + 1]) connect(state, *cells[c + 1]);
      if (r + 1 < machine.grid.size() && c < machine.grid[r + 1].size() &&
          machine.grid[r + 1][c] && random.chance(3, 5)) {
        connect(state, *machine.grid[r + 1][c]);
      }
      if (random.chance(1, 4)) {
        machine.edges.push_back({Edge::Kind::Loop, state, state, label(random),
                                 random.chance(1, 2)});
      }
    }
  }
  return machine;
}

void write_specification(const Machine& machine, std::FILE* out) {
  std::fputs("{\n  \"states\": [\n", out);
  for (std::size_t r = 0; r < machine.grid.size(); ++r) {
    std::fputs("    [", out);
    const auto& cells = machine.grid[r];
    for (std::size_t c = 0; c < cells.size(); ++c) {
      if (c > 0) std::fputs(", ", out);
      if (cells[c]) {
        std::fprintf(out, "\"%s\"", name(*cells[c]).c_str());
      } else {
        std::fputs("null", out);
      }
    }
    std::fputs(r + 1 < machine.grid.size() ? "],\n" : "]\n", out);
  }
  std::fputs("  ],\n  \"accept\": [", out);
  bool first = true;
  for (std::size_t state = 0; state < machine.accepting.size(); ++state) {
    if (!machine.accepting[state]) continue;
    std::fprintf(out, first ? "\"%s\"" : ", \"%s\"", name(state).c_str());
    first = false;
  }
  std::fputs("],\n  \"start\": \"s0\",\n  \"transitions\": [\n", out);
  for (std::size_t i = 0; i < machine.edges.size(); ++i) {
    const Edge& edge = machine.edges[i];
    const char* end = i + 1 < machine.edges.size() ? "},\n" : "}\n";
    switch (edge.kind) {
      case Edge::Kind::Straight:
        std::fprintf(out,
                     "    {\"type\": \"straight\", \"from\": \"%s\", \"to\": \"%s\", "
                     "\"label\": \"%s\"%s",
                     name(edge.from).c_str(), name(edge.to).c_str(), edge.label.c_str(), end);
        break;
      case Edge::Kind::Arc:
        std::fprintf(out,
                     "    {\"type\": \"arc\", \"from\": \"%s\", \"to\": \"%s\", "
                     "\"label\": \"%s\", \"sweep\": \"%s\"%s",
                     name(edge.from).c_str(), name(edge.to).c_str(), edge.label.c_str(),
                     edge.clockwise_or_bottom ? "clockwise" : "anti-clockwise", end);
        break;
      case Edge::Kind::Loop:
        std::fprintf(out,
                     "    {\"type\": \"self-arc\", \"state\": \"%s\", \"label\": \"%s\", "
                     "\"position\": \"%s\"%s",
                     name(edge.from).c_str(), edge.label.c_str(),
                     edge.clockwise_or_bottom ? "bottom" : "top", end);
        break;
    }
  }
  std::fputs("  ]\n}\n", out);
}

// Positions are quillmap's own, doubled and in points, with y turned upwards as the graph format has
// it; -n2 takes them as they are and only routes the edges and places the labels.
void write_graph(const Machine& machine, std::FILE* out) {
  std::fputs(
      "digraph machine {\n"
      "  node [shape=circle, width=0.45, fixedsize=true, fontsize=8];\n"
      "  edge [fontsize=6, arrowsize=0.3];\n"
      "  start [label=\"\", style=invis, width=0.01, pos=\"0,0!\"];\n",
      out);
  for (std::size_t state = 0; state < machine.row.size(); ++state) {
    const long long y = -static_cast<long long>(machine.row[state] * 32);
    std::fprintf(out, "  %s [%spos=\"%zu,%lld!\"];\n", name(state).c_str(),
                 machine.accepting[state] ? "shape=doublecircle, " : "",
                 (machine.column[state] + 1) * 64, 2 * y);
  }
  std::fputs("  start -> s0;\n", out);
  for (const Edge& edge : machine.edges) {
    std::fprintf(out, "  %s -> %s [label=\"%s\"%s];\n", name(edge.from).c_str(),
                 name(edge.to).c_str(), edge.label.c_str(),
                 edge.kind == Edge::Kind::Loop
                     ? (edge.clockwise_or_bottom ? ", headport=s, tailport=s" : ", headport=n, tailport=n")
                     : "");
  }
  std::fputs("}\n", out);
}

bool write_file(const char* path, const Machine& machine, void (*write)(const Machine&, std::FILE*)) {
  std::FILE* out = std::fopen(path, "w");
  if (out == nullptr) {
    std::perror(path);
    return false;
  }
  write(machine, out);
  if (std::fclose(out) != 0) {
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
  const Machine machine = generate(states, std::strtoull(argv[2], nullptr, 10));
  const bool ok =
      write_file(argv[3], machine, write_specification) && write_file(argv[4], machine, write_graph);
  return ok ? 0 : 1;
}

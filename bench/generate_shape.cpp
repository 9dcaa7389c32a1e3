// Writes a machine of one plain shape, for measuring how the run's memory follows each kind
// of element on its own.
//
//   quillmap_shape <shape> <count> <specification.json>
//
//   empty-row  one row of <count> cells, every name empty: the most drawing for the fewest
//              input bytes
//   names      <count> distinct names on a square grid
//   straight   two states and <count> straight transitions between them, both ways round
//   arcs       two states and <count> arcs between them, both ways round and both sweeps
//   loops      one state and <count> self-loops, above and below it
//
// Names and labels are as short as the shape allows, so the machine's own records weigh as
// much as they can against the document.
//
// Three more make the most warnings of what the inspection finds, for measuring that its
// warnings grow with the machine and not with its square:
//
//   copies       two states and <count> copies of one straight arrow, each with its own label:
//                every pair shares a path and every two labels overlap
//   long-labels  <count> arcs on distinct paths between the states of a square grid, each with
//                a label of about 220 characters, so wide that nearly all of them overlap
//   through-row  one row of <count> states and an arrow from the first to each other one:
//                the arrow to the k-th state passes through k - 1 states

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

class Output {
 public:
  explicit Output(std::FILE* file) : file_(file) {}
  ~Output() { flush(); }
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;

  void put(const std::string& piece) {
    buffer_ += piece;
    if (buffer_.size() >= (1u << 20)) flush();
  }
  bool ok() const { return ok_; }

  void flush() {
    if (buffer_.empty()) return;
    ok_ = ok_ && std::fwrite(buffer_.data(), 1, buffer_.size(), file_) == buffer_.size();
    buffer_.clear();
  }

 private:
  std::FILE* file_;
  std::string buffer_;
  bool ok_ = true;
};

void empty_row(Output& out, std::size_t count) {
  out.put(R"({"states":[[)");
  for (std::size_t i = 0; i < count; ++i) out.put(i == 0 ? R"("")" : R"(,"")");
  out.put(R"(]],"accept":[],"start":"","transitions":[]})");
}

void names(Output& out, std::size_t count) {
  const auto side = static_cast<std::size_t>(std::ceil(std::sqrt(static_cast<double>(count))));
  out.put(R"({"states":[)");
  for (std::size_t i = 0; i < count; ++i) {
    if (i % side == 0) out.put(i == 0 ? "[" : "],[");
    if (i % side != 0) out.put(",");
    out.put("\"n" + std::to_string(i) + "\"");
  }
  out.put(R"(]],"accept":["n1"],"start":"n0","transitions":[]})");
}

// Two states a and b side by side, or a alone, then the transitions one a line.
void transitions(Output& out, std::size_t count, const char* states,
                 std::string (*transition)(std::size_t)) {
  out.put(std::string(R"({"states":[[)") + states +
          R"(]],"accept":["a"],"start":"a","transitions":[)");
  for (std::size_t i = 0; i < count; ++i) out.put((i == 0 ? "\n" : ",\n") + transition(i));
  out.put("\n]}\n");
}

std::string straight(std::size_t i) {
  return i % 2 == 0 ? R"(["straight","a","b",""])" : R"(["straight","b","a",""])";
}

std::string arc(std::size_t i) {
  const char* sweep = (i / 2) % 2 == 0 ? "clockwise" : "anti-clockwise";
  return std::string(i % 2 == 0 ? R"(["arc","a","b","",")" : R"(["arc","b","a","",")") + sweep +
         "\"]";
}

std::string loop(std::size_t i) {
  return i % 2 == 0 ? R"(["self-arc","a","","top"])" : R"(["self-arc","a","","bottom"])";
}

std::string copy(std::size_t i) {
  return R"(["straight","a","b","c)" + std::to_string(i) + "\"]";
}

// The fewest states that give <count> distinct arc paths (each pair of states, both sweeps),
// on the smallest square grid that holds them.
void long_labels(Output& out, std::size_t count) {
  std::size_t states = 2;
  while (states * (states - 1) < count) ++states;
  const auto side = static_cast<std::size_t>(std::ceil(std::sqrt(static_cast<double>(states))));
  out.put(R"({"states":[)");
  for (std::size_t i = 0; i < states; ++i) {
    if (i % side == 0) out.put(i == 0 ? "[" : "],[");
    if (i % side != 0) out.put(",");
    out.put("\"s" + std::to_string(i) + "\"");
  }
  out.put(R"(]],"accept":["s1"],"start":"s0","transitions":[)");
  const std::string filler =
      " waits for the next coin, counts it, checks the amount against the price of the chosen "
      "item, gives back what is left over and then lets the customer take the item out of the "
      "tray at the bottom";
  std::size_t written = 0;
  for (std::size_t from = 0; from < states && written < count; ++from) {
    for (std::size_t to = from + 1; to < states && written < count; ++to) {
      for (const char* sweep : {"clockwise", "anti-clockwise"}) {
        if (written == count) break;
        out.put(std::string(written == 0 ? "\n" : ",\n") + R"(["arc","s)" + std::to_string(from) +
                R"(","s)" + std::to_string(to) + R"(","arc )" + std::to_string(written) + filler +
                R"(",")" + sweep + "\"]");
        ++written;
      }
    }
  }
  out.put("\n]}\n");
}

void through_row(Output& out, std::size_t count) {
  out.put(R"({"states":[[)");
  for (std::size_t i = 0; i < count; ++i) {
    out.put((i == 0 ? "\"s" : ",\"s") + std::to_string(i) + "\"");
  }
  out.put(R"(]],"accept":["s1"],"start":"s0","transitions":[)");
  for (std::size_t i = 1; i < count; ++i) {
    out.put((i == 1 ? "\n" : ",\n") + std::string(R"(["straight","s0","s)") + std::to_string(i) +
            R"(",""])");
  }
  out.put("\n]}\n");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fputs(
        "usage: quillmap_shape <empty-row|names|straight|arcs|loops|copies|long-labels|"
        "through-row> <count> <file>\n",
        stderr);
    return 2;
  }
  const std::string shape = argv[1];
  const std::size_t count = std::strtoull(argv[2], nullptr, 10);
  std::FILE* file = std::fopen(argv[3], "wb");
  if (file == nullptr) {
    std::perror(argv[3]);
    return 1;
  }
  bool known = true;
  {
    Output out(file);
    if (shape == "empty-row") {
      empty_row(out, count);
    } else if (shape == "names") {
      names(out, count);
    } else if (shape == "straight") {
      transitions(out, count, R"("a","b")", straight);
    } else if (shape == "arcs") {
      transitions(out, count, R"("a","b")", arc);
    } else if (shape == "loops") {
      transitions(out, count, R"("a")", loop);
    } else if (shape == "copies") {
      transitions(out, count, R"("a","b")", copy);
    } else if (shape == "long-labels") {
      long_labels(out, count);
    } else if (shape == "through-row") {
      through_row(out, count);
    } else {
      known = false;
    }
    out.flush();
    if (!out.ok()) {
      std::perror(argv[3]);
      return 1;
    }
  }
  if (std::fclose(file) != 0) {
    std::perror(argv[3]);
    return 1;
  }
  if (!known) {
    std::fprintf(stderr, "quillmap_shape: unknown shape '%s'\n", shape.c_str());
    return 2;
  }
  return 0;
}

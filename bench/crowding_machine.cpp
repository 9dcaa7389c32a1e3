// Writes a machine whose state names crowd the position table's index, or ordinary names
// in the same shape: the states on a grid about as wide as it is tall, the first of them the
// start state, and straight transitions from each state to the next in layout order, round
// and round until there are as many as asked for.
//
//   quillmap_crowding_machine <names> <none|unkeyed|keyed> <transitions> <specification.json>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "support/crowding_names.hpp"

int main(int argc, char** argv) {
  using quillmap::test::Crowding;
  if (argc != 5) {
    std::fputs(
        "usage: quillmap_crowding_machine <names> <none|unkeyed|keyed> <transitions> "
        "<specification.json>\n",
        stderr);
    return 2;
  }
  const std::size_t count = std::strtoull(argv[1], nullptr, 10);
  const std::size_t transitions = std::strtoull(argv[3], nullptr, 10);
  Crowding crowding;
  if (std::strcmp(argv[2], "none") == 0) {
    crowding = Crowding::None;
  } else if (std::strcmp(argv[2], "unkeyed") == 0) {
    crowding = Crowding::Unkeyed;
  } else if (std::strcmp(argv[2], "keyed") == 0) {
    crowding = Crowding::Keyed;
  } else {
    std::fputs("quillmap_crowding_machine: crowding is none, unkeyed or keyed\n", stderr);
    return 2;
  }
  if (count == 0) {
    std::fputs("quillmap_crowding_machine: the machine needs at least one state\n", stderr);
    return 2;
  }

  const std::vector<std::string> names = quillmap::test::crowding_names(count, crowding);
  const auto columns = static_cast<std::size_t>(std::ceil(std::sqrt(static_cast<double>(count))));
  std::string out = "{\n  \"states\": [\n";
  for (std::size_t i = 0; i < count; i += columns) {
    out += "    [";
    for (std::size_t j = i; j < i + columns && j < count; ++j) {
      if (j > i) out += ", ";
      out += '"' + names[j] + '"';
    }
    out += i + columns < count ? "],\n" : "]\n";
  }
  out += "  ],\n  \"accept\": [],\n  \"start\": \"" + names[0] + "\",\n  \"transitions\": [\n";
  for (std::size_t t = 0; t < transitions; ++t) {
    out += "    {\"type\": \"straight\", \"from\": \"" + names[t % count] + "\", \"to\": \"" +
           names[(t + 1) % count] + "\", \"label\": \"t\"}";
    out += t + 1 < transitions ? ",\n" : "\n";
  }
  out += "  ]\n}\n";

  std::FILE* file = std::fopen(argv[4], "wb");
  if (file == nullptr) {
    std::perror(argv[4]);
    return 1;
  }
  const bool written = std::fwrite(out.data(), 1, out.size(), file) == out.size();
  if (std::fclose(file) != 0 || !written) {
    std::perror(argv[4]);
    return 1;
  }
  return 0;
}

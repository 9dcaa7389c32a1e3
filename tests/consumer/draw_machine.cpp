// Draws a machine specification with the quillmap library, as a program of one's own would:
// read the file, lay out the states, draw the transitions, scale, render.
//
//   draw_machine FILE   writes the SVG document to standard output
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <variant>

#include <quillmap/diagram/states.hpp>
#include <quillmap/diagram/svg.hpp>
#include <quillmap/diagram/transitions.hpp>
#include <quillmap/spec/byte_source.hpp>
#include <quillmap/spec/read_specification.hpp>

namespace {

int fail(const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return fail("usage: draw_machine FILE");
  const int fd = open(argv[1], O_RDONLY);
  if (fd < 0) return fail(std::string("cannot open ") + argv[1]);

  quillmap::spec::FileSource source(fd);
  auto result = quillmap::spec::read_specification(source);
  close(fd);
  if (const auto* error = std::get_if<quillmap::spec::SpecificationError>(&result)) {
    return fail(error->text());
  }
  const auto& machine = std::get<quillmap::spec::StateMachine>(result);

  quillmap::diagram::Svg canvas;
  const auto positions = quillmap::diagram::lay_out_states(machine, canvas);
  if (auto error = quillmap::diagram::draw_start_marker(machine.start, positions, canvas)) {
    return fail(*error);
  }
  if (auto error = quillmap::diagram::draw_transitions(machine.transitions, positions, canvas)) {
    return fail(*error);
  }

  const std::string document = quillmap::diagram::render(quillmap::diagram::scaled(canvas, 5, -8, -8));
  std::fwrite(document.data(), 1, document.size(), stdout);
  std::fputc('\n', stdout);
  return 0;
}

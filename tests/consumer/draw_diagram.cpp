// Draws a machine specification with the quillmap library, as a program of one's own would.
//
//   draw_diagram FILE   writes the SVG document to standard output
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <quillmap/diagram/svg.hpp>
#include <quillmap/run.hpp>
#include <quillmap/format/byte_source.hpp>
#include <quillmap/format/state_machine.hpp>
#include <string>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: draw_diagram FILE\n");
    return 2;
  }
  const int fd = open(argv[1], O_RDONLY);
  if (fd < 0) {
    std::perror(argv[1]);
    return 1;
  }

  // The canvas borrows names and labels from the machine, so the machine outlives it.
  quillmap::format::StateMachine machine;
  quillmap::diagram::Svg canvas;
  quillmap::format::FileSource source(fd);
  const auto failure = quillmap::draw_machine(source, machine, canvas);
  close(fd);
  if (failure) {
    std::fprintf(stderr, "%s\n", failure->c_str());
    return 1;
  }

  const std::string document = quillmap::render_document(canvas);
  std::printf("%s\n", document.c_str());
  return 0;
}

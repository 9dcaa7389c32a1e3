// draw_diagram FILE: writes the document for the machine in FILE, as quillmap --input FILE does.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <quillmap/fd.hpp>
#include <quillmap/quillmap.hpp>
#include <string>
#include <variant>

int main(int argc, char** argv) {
  const int fd = argc == 2 ? open(argv[1], O_RDONLY) : -1;
  if (fd < 0) return 2;
  const quillmap::Result result = quillmap::render_machine_fd(fd);
  close(fd);
  if (const auto* failure = std::get_if<quillmap::Failure>(&result)) {
    std::fprintf(stderr, "%s\n", failure->message.c_str());  // also failure->kind, ->line
    return 1;
  }
  const std::string& document = std::get<std::string>(result);
  std::fwrite(document.data(), 1, document.size(), stdout);
  std::fputc('\n', stdout);
}

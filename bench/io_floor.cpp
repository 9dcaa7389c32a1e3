// The floor for a run that reads its input through one small buffer, builds the whole
// document in memory and writes it with one write-everything operation, as quillmap does:
// it reads every byte of the input through the same 8192-byte source, fills a document of
// the given size in one reserved string from the same allocator, creates the output and
// writes the document, and does nothing else: no parsing, no drawing, no number text.
//
//   quillmap_io_floor <input> <output> <document bytes>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/file_source.hpp"
#include "platform/output.hpp"
#include "platform/platform.hpp"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fputs("usage: quillmap_io_floor <input> <output> <document bytes>\n", stderr);
    return 2;
  }
  using namespace quillmap;
  const platform::OpenResult input = platform::open_for_reading(argv[1]);
  if (input.error != 0) {
    std::fprintf(stderr, "%s: %s\n", argv[1], platform::error_text(input.error).c_str());
    return 1;
  }
  unsigned checksum = 0;
  {
    platform::FileSource source(input.fd);
    for (int byte = source.next(); byte != format::ByteSource::end_of_stream;
         byte = source.next()) {
      checksum += static_cast<unsigned>(byte);
    }
  }
  platform::close_file(input.fd);

  // Text that looks like a document's, so the fill is a copy as rendering is, not a memset.
  const std::string_view piece = " m 116.00 -8.00 a 1 1 0 0 0 0 80.00 a 1 1 0 0 0 0 -80.00";
  const std::size_t size = std::strtoull(argv[3], nullptr, 10);
  std::string document;
  document.reserve(size);
  while (document.size() + piece.size() <= size) document += piece;
  document.append(size - document.size(), static_cast<char>('a' + checksum % 26));

  const platform::OpenResult output = platform::open_for_writing(argv[2]);
  if (output.error != 0) {
    std::fprintf(stderr, "%s: %s\n", argv[2], platform::error_text(output.error).c_str());
    return 1;
  }
  const auto failure = write_over_file(output.fd, document);
  platform::close_file(output.fd);
  if (failure) {
    std::fprintf(stderr, "%s: %s\n", argv[2], failure->c_str());
    return 1;
  }
  return 0;
}

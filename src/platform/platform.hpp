// The operating-system seam: process arguments, environment, terminals, files, the
// text of system errors and the system's random source. Everything else in quillmap is plain
// computation.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillmap::platform {

enum class Stream { Output, Error };

// Called once by the process entry point; arguments() hands them out later.
void remember_arguments(int argc, char** argv);
// Every process argument as raw bytes, the program path first.
const std::vector<std::string>& arguments();

std::optional<std::string> environment_variable(const char* name);
bool is_terminal(Stream stream);

// "{description} (os error {code})", the form every file error is shown in.
std::string error_text(int code);

// A closed pipe must become EPIPE and a file-size limit EFBIG, not a death by signal.
void ignore_output_signals();

struct OpenResult {
  int fd = -1;    // valid when error is 0
  int error = 0;  // errno of the failed call
};
OpenResult open_for_reading(const std::string& path);
// Creates the file if it is missing, mode 0666 before the umask. An existing file keeps its
// content until it is written over: see reserve_output_space and cut_output_to.
OpenResult open_for_writing(const std::string& path);
// Makes room for `size` bytes at the start of the file open as fd before any of its bytes is
// overwritten, so that a full disk or a file-size limit is met while the old content is still
// whole. Where the file system cannot reserve room the file is truncated instead, and
// anything that is not a regular file is left alone. Returns errno of the failure, or 0.
int reserve_output_space(int fd, std::size_t size);
// Cuts the regular file open as fd to `size` bytes, after the document was written over its
// start; anything else is left alone. Returns errno of the failure, or 0.
int cut_output_to(int fd, std::size_t size);
void close_file(int fd);

struct ReadResult {
  std::size_t count = 0;  // 0 with error 0 means end of input
  int error = 0;
};
// One read(2), repeated only when interrupted by a signal.
ReadResult read_some(int fd, char* buffer, std::size_t capacity);
// The size of the regular file open as fd; 0 for anything else, or when it cannot be told.
std::size_t regular_file_size(int fd);

// What a path names, its symbolic links followed: a regular file or not, or errno of the
// failed look.
struct PathKind {
  int error = 0;
  bool regular = false;
};
PathKind path_kind(const std::string& path);

// Puts `bytes` in place of the content of the regular file at `path`. A symbolic link is
// followed to its target; the bytes go to a new file in the target's folder, which takes the
// target's mode and then, by a rename, its place, so that the file holds either all of its old
// bytes or all of the new. A file that may not be written (opened for writing, as a shell's
// redirection opens it) is refused before anything is made. Returns errno of the failure, or 0.
int replace_file_content(const std::string& path, std::string_view bytes);

struct WriteResult {
  std::size_t count = 0;
  int error = 0;
};
// One write(2), repeated when interrupted by a signal, and when the descriptor is
// non-blocking and full, once poll(2) says it takes bytes again.
WriteResult write_some(int fd, const char* data, std::size_t size);

int stream_descriptor(Stream stream);

// Fresh zeroed memory straight from the system: `size` bytes rounded up to a multiple of
// `alignment` (a power of two, at least the page size), starting at a multiple of it;
// nullptr when the system has none. Where the system offers huge pages it is asked to back
// the block with them, so that one fault brings in 2 MiB instead of 4 KiB. A block is
// given back with release_block and the same size and alignment.
void* map_block(std::size_t size, std::size_t alignment);
void release_block(void* block, std::size_t size, std::size_t alignment);

// Fills the buffer from the system's source of unpredictable bytes (getrandom(2), else
// /dev/urandom), never waiting for it to gather entropy; false when neither gives them.
bool random_bytes(void* buffer, std::size_t size);

}  // namespace quillmap::platform

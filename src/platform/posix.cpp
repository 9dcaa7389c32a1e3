#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/random.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "platform/platform.hpp"

namespace quillmap::platform {

namespace {
std::vector<std::string>& stored_arguments() {
  static std::vector<std::string> arguments;
  return arguments;
}
}  // namespace

void remember_arguments(int argc, char** argv) {
  auto& stored = stored_arguments();
  stored.clear();
  stored.reserve(static_cast<std::size_t>(argc > 0 ? argc : 0));
  for (int i = 0; i < argc; ++i) stored.emplace_back(argv[i]);
}

const std::vector<std::string>& arguments() {
  return stored_arguments();
}

std::optional<std::string> environment_variable(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

int stream_descriptor(Stream stream) {
  return stream == Stream::Output ? STDOUT_FILENO : STDERR_FILENO;
}

bool is_terminal(Stream stream) {
  return ::isatty(stream_descriptor(stream)) == 1;
}

std::string error_text(int code) {
  char buffer[256];
  // The GNU strerror_r may return a static string instead of filling the buffer.
#if defined(__GLIBC__) && defined(_GNU_SOURCE)
  const char* description = ::strerror_r(code, buffer, sizeof buffer);
#else
  const char* description =
      ::strerror_r(code, buffer, sizeof buffer) == 0 ? buffer : "Unknown error";
#endif
  std::string text(description);
  text += " (os error ";
  text += std::to_string(code);
  text += ')';
  return text;
}

void ignore_output_signals() {
  ::signal(SIGPIPE, SIG_IGN);
  ::signal(SIGXFSZ, SIG_IGN);
}

OpenResult open_for_reading(const std::string& path) {
  int fd;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return {-1, errno};
  return {fd, 0};
}

OpenResult open_for_writing(const std::string& path) {
  int fd;
  do {
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return {-1, errno};
  return {fd, 0};
}

namespace {
bool is_regular_file(int fd) {
  struct stat status {};
  return ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
}

int truncate_to(int fd, std::size_t size) {
  while (::ftruncate(fd, static_cast<off_t>(size)) != 0) {
    if (errno != EINTR) return errno;
  }
  return 0;
}
}  // namespace

// fallocate(2) itself, never posix_fallocate: where the file system cannot reserve room, the
// C library's emulation writes zeros over the file, which is the very loss this prevents.
int reserve_output_space(int fd, std::size_t size) {
  if (!is_regular_file(fd)) return 0;
  // Room already allocated to an old file is no test of the size limit, which would stop
  // the write only once it has overwritten the old content up to the limit.
  rlimit file_size{};
  if (::getrlimit(RLIMIT_FSIZE, &file_size) == 0 && file_size.rlim_cur != RLIM_INFINITY &&
      size > file_size.rlim_cur) {
    return EFBIG;
  }
  if (size == 0) return truncate_to(fd, 0);
  while (::fallocate(fd, 0, 0, static_cast<off_t>(size)) != 0) {
    if (errno == EINTR) continue;
    if (errno == EOPNOTSUPP || errno == ENOSYS) return truncate_to(fd, 0);
    return errno;
  }
  return 0;
}

int cut_output_to(int fd, std::size_t size) {
  return is_regular_file(fd) ? truncate_to(fd, size) : 0;
}

void close_file(int fd) {
  if (fd >= 0) ::close(fd);
}

ReadResult read_some(int fd, char* buffer, std::size_t capacity) {
  for (;;) {
    const ssize_t n = ::read(fd, buffer, capacity);
    if (n >= 0) return {static_cast<std::size_t>(n), 0};
    if (errno != EINTR) return {0, errno};
  }
}

std::size_t regular_file_size(int fd) {
  struct stat status {};
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_size <= 0) return 0;
  return static_cast<std::size_t>(status.st_size);
}

PathKind path_kind(const std::string& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return {errno, false};
  return {0, S_ISREG(status.st_mode)};
}

namespace {

// Writes all of `bytes` to fd; errno of the failure, or 0.
int write_whole(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const WriteResult written = write_some(fd, bytes.data(), bytes.size());
    if (written.error != 0) return written.error;
    if (written.count == 0) return EIO;
    bytes.remove_prefix(written.count);
  }
  return 0;
}

}  // namespace

int replace_file_content(const std::string& path, std::string_view bytes) {
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (resolved == nullptr) return errno;
  const std::string target(resolved);
  std::free(resolved);
  struct stat status {};
  if (::stat(target.c_str(), &status) != 0) return errno;
  // Root may write a file whose mode forbids it; an open for writing says what a shell would.
  int probe;
  do {
    probe = ::open(target.c_str(), O_WRONLY | O_CLOEXEC);
  } while (probe < 0 && errno == EINTR);
  if (probe < 0) return errno;
  ::close(probe);

  const std::size_t slash = target.rfind('/');
  std::string temporary = target.substr(0, slash + 1) + "." + target.substr(slash + 1) + ".XXXXXX";
  const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) return errno;
  int error = write_whole(fd, bytes);
  if (error == 0 && ::fchmod(fd, status.st_mode & 07777) != 0) error = errno;
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && ::rename(temporary.c_str(), target.c_str()) != 0) error = errno;
  if (error != 0) ::unlink(temporary.c_str());
  return error;
}

// A process runner may hand over a non-blocking pipe; its reader being slow is no failure.
WriteResult write_some(int fd, const char* data, std::size_t size) {
  for (;;) {
    const ssize_t n = ::write(fd, data, size);
    if (n >= 0) return {static_cast<std::size_t>(n), 0};
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) return {0, errno};
    pollfd writable{fd, POLLOUT, 0};
    while (::poll(&writable, 1, -1) < 0) {
      if (errno != EINTR) return {0, errno};
    }
  }
}

// The mapping is made larger by the alignment and trimmed to the aligned block inside it.
void* map_block(std::size_t size, std::size_t alignment) {
#ifdef __EMSCRIPTEN__
  // A WebAssembly module's memory is one heap that only grows. Its mmap hands out the
  // allocator's memory and takes back only whole mappings, so a block trimmed to its alignment
  // would never be given back; the callers take their memory from operator new instead.
  (void)size;
  (void)alignment;
  return nullptr;
#else
  // Near the largest size the rounding and the extra alignment would wrap round to a small
  // block; a request for nothing still gets a block of its own.
  if (size > std::numeric_limits<std::size_t>::max() - 2 * alignment) return nullptr;
  if (size == 0) size = 1;
  size = (size + alignment - 1) & ~(alignment - 1);
  const std::size_t length = size + alignment;
  void* mapping =
      ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapping == MAP_FAILED) return nullptr;
  const auto start = reinterpret_cast<std::uintptr_t>(mapping);
  const std::uintptr_t block = (start + alignment - 1) & ~(std::uintptr_t{alignment} - 1);
  if (block != start) ::munmap(mapping, block - start);
  const std::uintptr_t tail = (start + length) - (block + size);
  if (tail != 0) ::munmap(reinterpret_cast<void*>(block + size), tail);
#ifdef MADV_HUGEPAGE
  ::madvise(reinterpret_cast<void*>(block), size, MADV_HUGEPAGE);
#endif
  return reinterpret_cast<void*>(block);
#endif
}

void release_block(void* block, std::size_t size, std::size_t alignment) {
  if (size == 0) size = 1;
  ::munmap(block, (size + alignment - 1) & ~(alignment - 1));
}

bool random_bytes(void* buffer, std::size_t size) {
  auto* out = static_cast<char*>(buffer);
  std::size_t filled = 0;
  // Early in boot the kernel's pool may not be ready; getrandom would then block, or fail
  // with EAGAIN under GRND_NONBLOCK, and /dev/urandom serves without waiting.
  while (filled < size) {
    const ssize_t n = ::getrandom(out + filled, size - filled, GRND_NONBLOCK);
    if (n > 0) {
      filled += static_cast<std::size_t>(n);
    } else if (n == 0 || errno != EINTR) {
      break;
    }
  }
  if (filled == size) return true;

  const OpenResult device = open_for_reading("/dev/urandom");
  if (device.error != 0) return false;
  while (filled < size) {
    const ReadResult read = read_some(device.fd, out + filled, size - filled);
    if (read.error != 0 || read.count == 0) break;
    filled += read.count;
  }
  close_file(device.fd);
  return filled == size;
}

}  // namespace quillmap::platform

#include "platform.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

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

void ignore_broken_pipe_signal() {
  ::signal(SIGPIPE, SIG_IGN);
}

OpenResult open_for_reading(const std::string& path) {
  int fd;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return {-1, errno};
  return {fd, 0};
}

OpenResult create_for_writing(const std::string& path) {
  int fd;
  do {
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return {-1, errno};
  return {fd, 0};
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

WriteResult write_some(int fd, const char* data, std::size_t size) {
  for (;;) {
    const ssize_t n = ::write(fd, data, size);
    if (n >= 0) return {static_cast<std::size_t>(n), 0};
    if (errno != EINTR) return {0, errno};
  }
}

// The mapping is made larger by the alignment and trimmed to the aligned block inside it.
void* map_block(std::size_t size, std::size_t alignment) {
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
}

void release_block(void* block, std::size_t size, std::size_t alignment) {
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

void exit_process(int status) {
  std::exit(status);
}

}  // namespace quillmap::platform

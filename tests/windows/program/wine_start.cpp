// The emulator CTest starts the Windows test programs through:
//
//   quillmap_wine_start PROGRAM ARGUMENT...
//
// runs `wine PROGRAM ARGUMENT...` with this process's environment and standard input, passes on
// what it writes to each stream as it writes it, and ends as it ended. A run that Wine did not
// start (support/wine_start.hpp) is started again, up to kWineStartAttempts in all, each time
// with a note on standard error; any other run, a failing test's included, ends this one.
#include "support/wine_start.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

struct End {
  bool wrote = false;
  int exit_status = -1;
  int signal = 0;
};

bool write_all(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

[[noreturn]] void give_up(const char* what) {
  std::fprintf(stderr, "quillmap_wine_start: %s: %s\n", what, std::strerror(errno));
  std::_Exit(125);
}

End run_once(std::vector<char*>& argv) {
  int out[2];
  int err[2];
  if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) give_up("pipe2");
  const pid_t pid = ::fork();
  if (pid < 0) give_up("fork");
  if (pid == 0) {
    if (::dup2(out[1], 1) < 0 || ::dup2(err[1], 2) < 0) ::_exit(126);
    ::execv(QUILLMAP_WINE, argv.data());
    ::_exit(127);
  }
  ::close(out[1]);
  ::close(err[1]);
  // Wine's server, and the services it starts, may keep the streams of the run that started
  // them open long after it has ended; the run is over when its process is.
  const int exited_fd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  if (exited_fd < 0) give_up("pidfd_open");

  End end;
  pollfd fds[3] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}, {exited_fd, POLLIN, 0}};
  bool exited = false;
  for (;;) {
    // Once the process has ended, what it wrote is all in the pipes already.
    const int ready = ::poll(fds, 3, exited ? 0 : -1);
    if (ready < 0) {
      if (errno == EINTR) continue;
      give_up("poll");
    }
    if (ready == 0 || (fds[0].fd < 0 && fds[1].fd < 0)) break;
    if (fds[2].revents != 0) {
      exited = true;
      fds[2].fd = -1;
    }
    for (int k = 0; k < 2; ++k) {
      if (fds[k].fd < 0 || fds[k].revents == 0) continue;
      char buffer[4096];
      const ssize_t n = ::read(fds[k].fd, buffer, sizeof buffer);
      if (n > 0) {
        end.wrote = true;
        // Standard output and standard error keep to their own streams, as CTest gave them.
        write_all(k + 1, buffer, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        ::close(fds[k].fd);
        fds[k].fd = -1;
      }
    }
  }
  for (int k = 0; k < 2; ++k) {
    if (fds[k].fd >= 0) ::close(fds[k].fd);
  }
  ::close(exited_fd);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) give_up("waitpid");
  }
  if (WIFEXITED(status)) end.exit_status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) end.signal = WTERMSIG(status);
  return end;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace quillmap::test;
  if (argc < 2) {
    std::fprintf(stderr, "usage: quillmap_wine_start PROGRAM [ARGUMENT...]\n");
    return 2;
  }
  std::vector<char*> wine_argv;
  wine_argv.push_back(const_cast<char*>(QUILLMAP_WINE));
  for (int i = 1; i < argc; ++i) wine_argv.push_back(argv[i]);
  wine_argv.push_back(nullptr);

  End end;
  for (int attempt = 1;; ++attempt) {
    end = run_once(wine_argv);
    const bool again =
        wine_did_not_start(end.wrote, end.exit_status) && attempt < kWineStartAttempts;
    // A test program never ends in silence on its own, so such an end is named, with how it
    // ended, for the log to show.
    if (!end.wrote) {
      std::fprintf(stderr, "quillmap_wine_start: %s ended having written nothing (%s %d)%s\n",
                   argv[1], end.signal != 0 ? "signal" : "status",
                   end.signal != 0 ? end.signal : end.exit_status,
                   again ? ": Wine did not start it; starting it again" : "");
    }
    if (!again) break;
  }
  if (end.signal != 0) {
    ::signal(end.signal, SIG_DFL);
    ::raise(end.signal);
  }
  return end.exit_status;
}

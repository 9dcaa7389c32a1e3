#include "support/process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace quillmap::test {

namespace {

[[noreturn]] void fail(const char* what) {
  throw std::runtime_error(std::string(what) + ": " + std::strerror(errno));
}

void set_close_on_exec(int fd) {
  if (::fcntl(fd, F_SETFD, FD_CLOEXEC) != 0) fail("fcntl");
}

// The child's end of a stream and, for Capture and Terminal, the parent's end to read from.
struct StreamEnds {
  int child = -1;
  int parent = -1;
};

StreamEnds open_target(const OutputTarget& target) {
  StreamEnds ends;
  switch (target.kind) {
    case OutputTarget::Kind::Capture:
    case OutputTarget::Kind::NonBlockingCapture:
    case OutputTarget::Kind::ClosedPipe: {
      int fds[2];
      if (::pipe2(fds, O_CLOEXEC) != 0) fail("pipe2");
      ends.child = fds[1];
      if (target.kind == OutputTarget::Kind::ClosedPipe) {
        ::close(fds[0]);
      } else {
        ends.parent = fds[0];
      }
      if (target.kind == OutputTarget::Kind::NonBlockingCapture) {
        // O_NONBLOCK belongs to the open pipe, which the child shares after fork.
        if (::fcntl(fds[1], F_SETPIPE_SZ, 4096) < 0) fail("F_SETPIPE_SZ");
        if (::fcntl(fds[1], F_SETFL, O_NONBLOCK) != 0) fail("fcntl O_NONBLOCK");
      }
      break;
    }
    case OutputTarget::Kind::Terminal: {
      int master = -1;
      int slave = -1;
      if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) fail("openpty");
      set_close_on_exec(master);
      set_close_on_exec(slave);
      // Without this the terminal would turn every "\n" into "\r\n".
      termios settings{};
      if (::tcgetattr(slave, &settings) != 0) fail("tcgetattr");
      settings.c_oflag &= ~static_cast<tcflag_t>(OPOST);
      if (::tcsetattr(slave, TCSANOW, &settings) != 0) fail("tcsetattr");
      ends.child = slave;
      ends.parent = master;
      break;
    }
    case OutputTarget::Kind::File:
      ends.child = ::open(target.path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
      if (ends.child < 0) fail("open output file");
      break;
  }
  return ends;
}

std::vector<char*> pointers(std::vector<std::string>& strings) {
  std::vector<char*> result;
  result.reserve(strings.size() + 1);
  for (std::string& text : strings) result.push_back(text.data());
  result.push_back(nullptr);
  return result;
}

// Reads both parent ends until the child has closed them (a terminal reports that as EIO), and
// closes them; false when nothing happened for a minute. Standard output is read `out_piece`
// bytes at a time.
bool drain(int out_fd, int err_fd, std::string& out_text, std::string& err_text,
           std::size_t out_piece) {
  pollfd fds[2] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
  std::string* texts[2] = {&out_text, &err_text};
  constexpr int timeout_ms = 60'000;
  for (;;) {
    nfds_t open_count = 0;
    for (const pollfd& p : fds) open_count += p.fd >= 0 ? 1 : 0;
    if (open_count == 0) return true;
    const int ready = ::poll(fds, 2, timeout_ms);
    if (ready < 0) {
      if (errno == EINTR) continue;
      fail("poll");
    }
    if (ready == 0) {
      for (pollfd& p : fds) {
        if (p.fd >= 0) ::close(p.fd);
      }
      return false;
    }
    for (int k = 0; k < 2; ++k) {
      if (fds[k].fd < 0 || fds[k].revents == 0) continue;
      char buffer[4096];
      const ssize_t n = ::read(fds[k].fd, buffer, k == 0 ? out_piece : sizeof buffer);
      if (n > 0) {
        texts[k]->append(buffer, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        ::close(fds[k].fd);
        fds[k].fd = -1;
      }
    }
  }
}

}  // namespace

ProcessResult run_process(const ProcessOptions& options) {
  std::vector<std::string> argv_strings;
  argv_strings.push_back(options.argv0.value_or(options.executable));
  argv_strings.insert(argv_strings.end(), options.arguments.begin(), options.arguments.end());
  std::vector<std::string> env_strings = options.environment;
  std::vector<char*> argv = pointers(argv_strings);
  std::vector<char*> envp = pointers(env_strings);

  const int stdin_fd = ::open(options.stdin_path.c_str(), O_RDONLY | O_CLOEXEC);
  if (stdin_fd < 0) fail("open stdin file");
  const StreamEnds out = open_target(options.stdout_target);
  const StreamEnds err = open_target(options.stderr_target);

  const pid_t pid = ::fork();
  if (pid < 0) fail("fork");
  if (pid == 0) {
    // Only async-signal-safe calls from here on. A closed pipe and a file-size limit must be
    // met with the default actions, whatever this test process does with the signals.
    ::signal(SIGPIPE, SIG_DFL);
    ::signal(SIGXFSZ, SIG_DFL);
    for (const ResourceLimit& limit : options.limits) {
      const rlimit value{static_cast<rlim_t>(limit.value), static_cast<rlim_t>(limit.value)};
      if (::setrlimit(limit.resource, &value) != 0) ::_exit(126);
    }
    if (options.working_directory && ::chdir(options.working_directory->c_str()) != 0) {
      ::_exit(126);
    }
    if (::dup2(stdin_fd, 0) < 0 || ::dup2(out.child, 1) < 0 || ::dup2(err.child, 2) < 0) {
      ::_exit(126);
    }
    ::execve(options.executable.c_str(), argv.data(), envp.data());
    ::_exit(127);
  }

  ::close(stdin_fd);
  ::close(out.child);
  ::close(err.child);

  ProcessResult result;
  // A reader that takes small pieces keeps a non-blocking pipe full for most of the run.
  const bool slow_reader = options.stdout_target.kind == OutputTarget::Kind::NonBlockingCapture;
  if (!drain(out.parent, err.parent, result.stdout_text, result.stderr_text,
             slow_reader ? 64 : 4096)) {
    result.timed_out = true;
    ::kill(pid, SIGKILL);
  }
  int status = 0;
  rusage usage{};
  while (::wait4(pid, &status, 0, &usage) < 0) {
    if (errno != EINTR) fail("wait4");
  }
  result.peak_rss_kib = usage.ru_maxrss;
  if (WIFEXITED(status)) result.exit_status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  return result;
}

}  // namespace quillmap::test

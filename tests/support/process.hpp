// Runs a program as a child process with a chosen command line, environment and standard
// streams, and collects what it wrote and how it ended.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace quillmap::test {

// Where one of the child's output streams goes.
struct OutputTarget {
  enum class Kind {
    Capture,     // a pipe whose contents end up in the result
    Terminal,    // a pseudo-terminal (output processing off, so bytes arrive unchanged)
    ClosedPipe,  // a pipe whose read end is already closed: every write fails with EPIPE
    File,        // the file at `path`, created or truncated ("/dev/full" makes writes fail)
    // a Capture pipe that is non-blocking on the child's side, holds one page and is read in
    // small pieces, so a child that writes more meets a full pipe, as some process runners
    // hand it over
    NonBlockingCapture,
  };
  Kind kind = Kind::Capture;
  std::string path;

  static OutputTarget capture() { return {Kind::Capture, {}}; }
  static OutputTarget terminal() { return {Kind::Terminal, {}}; }
  static OutputTarget closed_pipe() { return {Kind::ClosedPipe, {}}; }
  static OutputTarget file(std::string path) { return {Kind::File, std::move(path)}; }
  static OutputTarget non_blocking_capture() { return {Kind::NonBlockingCapture, {}}; }
};

// A limit set in the child before it starts the program (RLIMIT_AS, RLIMIT_FSIZE, ...).
struct ResourceLimit {
  int resource;
  unsigned long value;
};

struct ProcessOptions {
  std::string executable = QUILLMAP_BINARY;
  std::optional<std::string> argv0;      // the program path the child sees; default: executable
  std::vector<std::string> arguments;    // after the program path
  std::vector<std::string> environment;  // the child's whole environment, "NAME=value" each
  std::optional<std::string> working_directory;
  std::string stdin_path = "/dev/null";
  OutputTarget stdout_target = OutputTarget::capture();
  OutputTarget stderr_target = OutputTarget::capture();
  std::vector<ResourceLimit> limits;
};

struct ProcessResult {
  int exit_status = -1;  // -1 when the child did not exit normally
  int signal = 0;        // the signal that ended the child, 0 if none
  bool timed_out = false;
  std::string stdout_text;  // what a Capture or Terminal target received
  std::string stderr_text;
  // The child's peak resident set. A forked child starts with the pages of this process, so
  // the figure is never below this process's own size when it started the child.
  long peak_rss_kib = 0;
};

// Runs the child to its end. A child that keeps its streams open for a minute without writing
// is killed and reported as timed out, so a hanging program fails its test instead of the run.
ProcessResult run_process(const ProcessOptions& options);

}  // namespace quillmap::test

// Telling Wine's failure to start a program from the program's own failure.
//
// Under load Wine now and then ends a process it was asked to start before the Windows program
// in it has run at all: the process ends at once with status 1, having written nothing on
// either stream (2 of 20,000 starts of `quillmap.exe --version`, 14 at a time on a loaded
// machine). Every program the tests run under Wine says why it fails, on its own streams or,
// when it crashes, through Wine's report of the exception, so none of them ends that way on its
// own. That end alone is taken for Wine's and the run started again, a few times; any other
// end, a failing test's included, counts as it ended.
#pragma once

namespace quillmap::test {

// Attempts in all, the first included, before a run that Wine did not start counts as it ended.
inline constexpr int kWineStartAttempts = 3;

// Whether a run under Wine that ended with `exit_status` (-1 when a signal ended it), having
// written something on its standard output or error when `wrote`, was Wine failing to start
// the program.
inline bool wine_did_not_start(bool wrote, int exit_status) {
  return !wrote && exit_status == 1;
}

}  // namespace quillmap::test

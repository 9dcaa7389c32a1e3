// A broken property ends the fuzz run the way a sanitizer report does: a message on
// standard error and an abort, so libFuzzer keeps the input that caused it.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace quillmap::fuzz {

[[noreturn]] inline void property_broken(std::string_view what, std::string_view detail = {}) {
  std::fprintf(stderr, "property broken: %.*s\n%.*s\n", static_cast<int>(what.size()), what.data(),
               static_cast<int>(detail.size()), detail.data());
  std::abort();
}

inline void check(bool holds, std::string_view what, std::string_view detail = {}) {
  if (!holds) property_broken(what, detail);
}

}  // namespace quillmap::fuzz

/*
 * Checks the name that display_name takes from a program path: its last usable component, or else
 * quillmap.
 */
#include "cli/display_name.hpp"

#include <gtest/gtest.h>

#include <string_view>

namespace quillmap::cli {
namespace {

TEST(DisplayName, IsTheFileNameComponentOrTheCommandName) {
  struct Case {
    std::string_view program_path;
    std::string_view shown;
  };
  // A trailing slash or final '.' is skipped, so tools/draw/. gives draw, but a final '..' yields
  // no name. Invalid UTF-8, as in bad\xff, also falls back.
  const Case cases[] = {
      {"quillmap", "quillmap"},
      {"./build/quillmap.exe", "quillmap.exe"},
      {"/usr/local/bin/qm-copy", "qm-copy"},
      {"tools/draw/", "draw"},
      {"tools/draw/.", "draw"},
      {"", "quillmap"},
      {"/", "quillmap"},
      {".", "quillmap"},
      {"tools/..", "quillmap"},
      {"/opt/\xc3\xa9tat", "\xc3\xa9tat"},
      {"/opt/bad\xff", "quillmap"},
  };
  for (const Case& c : cases) EXPECT_EQ(display_name(c.program_path), c.shown) << c.program_path;
}

}  // namespace
}  // namespace quillmap::cli

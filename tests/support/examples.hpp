// The worker example written out, for tests that must run where the source tree cannot be
// reached (a Windows build under Wine), and the other examples read from the source tree.
#pragma once

#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

namespace quillmap::test {

constexpr std::string_view kWorker = R"({
  "states": [["idle", null, "busy"], [null, "done"]],
  "accept": ["done"],
  "start": "idle",
  "transitions": [
    {"type": "straight", "from": "idle", "to": "busy", "label": "go"},
    {"type": "arc", "from": "busy", "to": "idle", "label": "stop", "sweep": "clockwise"},
    {"type": "self-arc", "state": "busy", "label": "tick", "position": "top"},
    {"from": "busy", "to": "done", "label": "finish", "type": "straight"}
  ]
}
)";

// The text of examples/`name`, or "" where it cannot be read.
inline std::string read_example(const std::string& name) {
  std::ifstream file(std::string(QUILLMAP_SOURCE_DIR) + "/examples/" + name);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

}  // namespace quillmap::test

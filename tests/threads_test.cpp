// The library's functions called from many threads at once: every result is the one a single
// thread gets. Built with ThreadSanitizer (the tsan preset), the run must also report no race.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <ios>
#include <latch>
#include <optional>
#include <quillmap/quillmap.hpp>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <variant>
#include <vector>

#include "support/two_state_machine.hpp"

namespace quillmap {
namespace {

// Builds a list of machines, turns each library result into one string, and compares strings
// between a single-threaded pass and eight concurrent ones. The machine list and the two baseline
// vectors share one index and are filled before the first thread starts, after which they are only
// read. Each thread writes to a mismatch list of its own, and the main thread reads those lists
// after joining. A field that the text leaves out is a field the test can't see differ.
constexpr int kThreads = 8;

// ---- every part of a result, as text ------------------------------------------------------

void put(std::ostream& out, double value) {
  // Hexadecimal form keeps every bit, so doubles that differ only in the last place give different
  // text: 0.1 becomes 0x1.999999999999ap-4. The stream is put back to its default format for what
  // follows.
  out << std::hexfloat << value << std::defaultfloat << ' ';
}
void put(std::ostream& out, const std::optional<Span>& span) {
  // An absent span gets a mark of its own, so it can't read the same as a present one holding
  // zeros.
  if (!span) {
    out << "- ";
    return;
  }
  out << span->begin << ',' << span->end << ',' << span->line << ',' << span->column << ' ';
}
void put(std::ostream& out, const MapBox& box) {
  put(out, box.min_x);
  put(out, box.min_y);
  put(out, box.max_x);
  put(out, box.max_y);
}
void put(std::ostream& out, const PathRange& path, const TextIndices& texts) {
  out << path.begin << '-' << path.end << ' ' << texts.first << '+' << texts.count << ' ';
}

std::string described(const Failure& failure) {
  std::ostringstream out;
  // An absent line or column prints as 18446744073709551615, which keeps it apart from a reported
  // 0.
  out << "failure " << static_cast<int>(failure.kind) << ' ' << failure.message << ' '
      << failure.line.value_or(~std::uint64_t{0}) << ' '
      << failure.column.value_or(~std::uint64_t{0}) << ' ';
  put(out, failure.span);
  return out.str();
}

std::string described(const Result& result) {
  // The leading word tells the two outcomes apart, and the test relies on it when it looks for
  // strings starting with "failure".
  if (const auto* failure = std::get_if<Failure>(&result)) return described(*failure);
  return "document " + std::get<std::string>(result);
}

std::string described(const InspectionResult& result) {
  if (const auto* failure = std::get_if<Failure>(&result)) return described(*failure);
  const Inspection& inspection = std::get<Inspection>(result);
  const DrawingMap& map = inspection.map;
  std::ostringstream out;
  out << "inspection " << inspection.svg << '\n';
  for (const MappedState& state : map.states) {
    out << "state " << state.name << ' ' << state.row << ' ' << state.column << ' ';
    put(out, state.centre.x);
    put(out, state.centre.y);
    put(out, state.radius);
    out << state.accepting << state.start << ' ';
    put(out, state.span);
    put(out, state.path, state.texts);
    out << '\n';
  }
  for (const MappedTransition& transition : map.transitions) {
    out << "transition " << transition.index << ' ' << static_cast<int>(transition.type) << ' ';
    if (const auto* ends = std::get_if<ArrowEnds>(&transition.ends)) {
      out << ends->from << ' ' << ends->to << ' ';
    } else {
      out << std::get<LoopState>(transition.ends).state << ' ';
    }
    out << transition.label << ' ';
    put(out, transition.span);
    put(out, transition.path, transition.texts);
    put(out, transition.extent);
    out << '\n';
  }
  out << "start " << map.start.state << ' ';
  put(out, map.start.span);
  put(out, map.start.path, map.start.texts);
  out << '\n';
  for (const MappedText& text : map.texts) {
    out << "text " << text.index << ' ';
    put(out, text.anchor.x);
    put(out, text.anchor.y);
    put(out, text.rotation);
    put(out, text.box);
    out << '\n';
  }
  out << "view ";
  put(out, map.view_box.x);
  put(out, map.view_box.y);
  put(out, map.view_box.width);
  put(out, map.view_box.height);
  put(out, map.extent);
  out << '\n';
  for (const Warning& warning : inspection.warnings) {
    out << "warning " << warning_kind_name(warning.kind) << ' ' << warning.message << ' ';
    put(out, warning.span);
    // A comma follows each number and a space closes the first list, so the split stays visible:
    // states {1} with transitions {2} give "1, 2,", while states {1, 2} with none give "1,2, ".
    for (const std::uint64_t state : warning.states) out << state << ',';
    out << ' ';
    for (const std::uint64_t transition : warning.transitions) out << transition << ',';
    out << '\n';
  }
  return out.str();
}

// ---- the machines -------------------------------------------------------------------------

std::string read_file(const std::filesystem::path& path) {
  // Binary mode keeps the bytes as they are on disk. A file that can't be opened gives an empty
  // string here, not an error.
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// A grid of side x side states, each with a straight arrow to its right, an arc down and a
// self-loop: enough instructions and text items that the canvas's lists take 2 MiB blocks.
std::string grid_machine(int side) {
  // The quotes are part of the name, ready to paste into JSON: row 2, column 5 gives "s2_5".
  const auto name = [](int i, int j) {
    return "\"s" + std::to_string(i) + "_" + std::to_string(j) + "\"";
  };
  std::string json = R"({"states": [)";
  for (int i = 0; i < side; ++i) {
    json += i == 0 ? "[" : ", [";
    for (int j = 0; j < side; ++j) json += (j == 0 ? "" : ", ") + name(i, j);
    json += "]";
  }
  json += R"(], "accept": [)" + name(side - 1, side - 1) + R"(], "start": )" + name(0, 0) +
          R"(, "transitions": [)";
  bool first = true;
  // The comma goes before each transition except the first, so the list is well formed whichever
  // kind happens to come first or last.
  const auto add = [&](const std::string& transition) {
    json += (first ? "" : ", ") + transition;
    first = false;
  };
  for (int i = 0; i < side; ++i) {
    for (int j = 0; j < side; ++j) {
      // The last column has no right neighbour and the last row none below, while every state gets
      // a loop. With side 60 that makes 3540 straight arrows, 3540 arcs and 3600 loops.
      if (j + 1 < side) {
        add(R"({"type": "straight", "from": )" + name(i, j) + R"(, "to": )" + name(i, j + 1) +
            R"(, "label": "right"})");
      }
      if (i + 1 < side) {
        add(R"({"type": "arc", "from": )" + name(i, j) + R"(, "to": )" + name(i + 1, j) +
            R"(, "label": "down", "sweep": ")" +
            ((i + j) % 2 == 0 ? "clockwise" : "anti-clockwise") + R"("})");
      }
      add(R"({"type": "self-arc", "state": )" + name(i, j) + R"(, "label": "loop", "position": ")" +
          ((i + j) % 2 == 0 ? "top" : "bottom") + R"("})");
    }
  }
  return json + "]}";
}

// The name is more than a label: the test decides from it which machines are expected to fail. The
// iterations are per thread, for each of the two calls.
struct Machine {
  std::string name;
  std::string json;
  int iterations;
};

std::vector<Machine> machines() {
  std::vector<Machine> all;
  std::vector<std::filesystem::path> examples;
  for (const auto& entry : std::filesystem::directory_iterator(
           std::filesystem::path(QUILLMAP_SOURCE_DIR) / "examples")) {
    if (entry.path().extension() == ".json") examples.push_back(entry.path());
  }
  // Directory iteration has no specified order; sorting gives the machines the same indices in
  // each run.
  std::sort(examples.begin(), examples.end());
  for (const std::filesystem::path& path : examples) {
    all.push_back({path.filename().string(), read_file(path), 200});
  }
  all.push_back({"two states", std::string(test::kTwoStateMachine), 200});
  all.push_back({"unknown state",
                 R"({"states": [["a", "b"]], "accept": [], "start": "a",)"
                 R"( "transitions": [{"type": "straight", "from": "a", "to": "c", "label": "x"}]})",
                 200});
  all.push_back({"malformed", R"({"states": [["a"]], "accept": [], "start": 5})", 200});
  // Must stay last, since the test takes the final entry for its comparison of the two functions'
  // drawings. Four iterations on eight threads still make 32 renderings and 32 inspections.
  all.push_back({"grid", grid_machine(60), 4});
  return all;
}

// ---- the test -----------------------------------------------------------------------------

TEST(Threads, EveryResultIsTheOneThreadsAloneGet) {
  const std::vector<Machine> all = machines();
  // Four machines are built in, so this demands at least five examples and stops the test if fewer
  // are found.
  ASSERT_GE(all.size(), 9u);
  std::vector<std::string> rendered;
  std::vector<std::string> inspected;
  for (const Machine& machine : all) {
    rendered.push_back(described(render_machine(machine.json)));
    inspected.push_back(described(inspect_machine(machine.json)));
  }
  // The machines are what they are meant to be: drawn, failed as they should.
  for (std::size_t m = 0; m < all.size(); ++m) {
    const bool fails = all[m].name == "unknown state" || all[m].name == "malformed";
    EXPECT_EQ(rendered[m].starts_with("failure"), fails) << all[m].name;
    EXPECT_EQ(inspected[m].starts_with("failure"), fails) << all[m].name;
  }
  // Both functions must yield the same SVG for the grid; std::get throws if the inspection failed.
  EXPECT_EQ(rendered.back(),
            "document " + std::get<Inspection>(inspect_machine(all.back().json)).svg);

  // Each thread starts at another machine, so that different drawings run side by side.
  std::vector<std::vector<std::string>> mismatches(kThreads);
  // Holds every thread until the last has arrived. The count must equal the number of threads
  // started, or they would wait forever.
  std::latch start(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // The thread number is copied because the loop goes on changing it; everything else is
    // captured by reference and outlives the joins.
    threads.emplace_back([&, t] {
      std::vector<std::string>& wrong = mismatches[static_cast<std::size_t>(t)];
      start.arrive_and_wait();
      for (std::size_t k = 0; k < all.size(); ++k) {
        // With nine machines, thread 3 visits 3 to 8, then 0 to 2.
        const std::size_t m = (k + static_cast<std::size_t>(t)) % all.size();
        for (int i = 0; i < all[m].iterations; ++i) {
          if (described(render_machine(all[m].json)) != rendered[m]) {
            wrong.push_back("render_machine, " + all[m].name);
          }
          if (described(inspect_machine(all[m].json)) != inspected[m]) {
            wrong.push_back("inspect_machine, " + all[m].name);
          }
        }
      }
    });
  }
  // Joining comes before any look at the mismatch lists, which have no lock.
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) {
    const std::vector<std::string>& wrong = mismatches[static_cast<std::size_t>(t)];
    // The message is evaluated only when the check fails, so front() is never called on an empty
    // list.
    EXPECT_TRUE(wrong.empty()) << "thread " << t << ": " << wrong.size()
                               << " results differ, the first from " << wrong.front();
  }
}

}  // namespace
}  // namespace quillmap

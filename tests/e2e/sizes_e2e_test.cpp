// Very large inputs, drawn or refused through the binary: the run must finish with its
// document or its message, without overflowing the stack, in memory that follows what the
// run has to hold rather than the size of the file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "support/process.hpp"
#include "support/sanitizers.hpp"
#include "support/scratch_directory.hpp"
#include "support/two_state_machine.hpp"

namespace quillmap::test {
namespace {

namespace fs = std::filesystem;

// Sanitizers add shadow memory and quarantines, so resident sizes say nothing there.
constexpr bool kMeasuresMemory = !kAddressSanitized;

constexpr long kMiB = 1024;  // in the KiB of ProcessResult::peak_rss_kib

// The optimised program serves requests from 1 MiB up with 2 MiB huge-page blocks, so a
// list that doubles past that size holds two of them, whole, while it moves.
constexpr long kHugePageGrowth = QUILLMAP_HUGE_PAGE_BLOCKS ? 4 * kMiB : 0;

class Sizes : public ScratchDirectory {
 protected:
  // Writes a file through `emit`, which appends pieces to the buffer it is given; the buffer
  // is flushed whenever it grows large, so a big input never stands whole in this process.
  std::string generate(
      const std::string& name,
      const std::function<void(const std::function<void(std::string_view)>&)>& emit) {
    std::ofstream out(path(name), std::ios::binary);
    std::string buffer;
    const auto put = [&](std::string_view piece) {
      buffer += piece;
      if (buffer.size() > (1 << 20)) {
        out << buffer;
        buffer.clear();
      }
    };
    emit(put);
    out << buffer;
    return path(name);
  }

  // The peak of a run that holds next to nothing, started from this process as it is now.
  long small_run_peak() {
    const std::string input =
        generate("small.json", [](const auto& put) { put(kTwoStateMachine); });
    const ProcessResult result = quillmap({"-i", input, "-o", path("small.svg")});
    EXPECT_EQ(result.exit_status, 0);
    return result.peak_rss_kib;
  }
};

// A member the format does not name holds almost all of the 100 MB; it is skipped as it
// streams past, so the run's memory does not grow with the file.
TEST_F(Sizes, DrawsAHundredMegabyteSpecificationInSmallMemory) {
  const std::string item = R"({"k": "text \u00e9\n", "n": [1, -2.5e3, true, null, {}]}, )";
  const std::size_t count = (100u << 20) / item.size() + 1;
  const std::string input = generate("big.json", [&](const auto& put) {
    put(R"({"states": [["a", "b"]], "bulk": [)");
    for (std::size_t i = 0; i < count; ++i) put(item);
    put(R"(0], "accept": ["b"], "start": "a", "transitions": [["straight", "a", "b", "x"]]})");
  });
  ASSERT_GT(fs::file_size(input), 100u << 20);
  const long baseline = small_run_peak();

  const ProcessResult result = quillmap({"-i", input, "-o", path("big.svg")});
  EXPECT_EQ(result.exit_status, 0) << result.stderr_text;
  EXPECT_EQ(read_file(path("big.svg")), two_state_document());
  if (kMeasuresMemory) {
    EXPECT_LT(result.peak_rss_kib, baseline + 8 * kMiB);
  }
}

TEST_F(Sizes, DrawsALabelOfTenMegabytes) {
  std::string label;
  for (int i = 0; i < (1 << 20); ++i) label += "abcdefghij";
  const std::string input = generate("label.json", [&](const auto& put) {
    put(R"({"states": [["a", "b"]], "accept": ["b"], "start": "a", "transitions": [["straight", "a", "b", ")");
    put(label);
    put(R"("]]})");
  });
  const long baseline = small_run_peak();

  const ProcessResult result = quillmap({"-i", input, "-o", path("label.svg")});
  EXPECT_EQ(result.exit_status, 0) << result.stderr_text;
  EXPECT_TRUE(read_file(path("label.svg")) == two_state_document(label));
  // The label is held once by the specification and once in the document, with room for
  // the growth of the string it is read into.
  if (kMeasuresMemory) {
    EXPECT_LT(result.peak_rss_kib, baseline + 50 * kMiB);
  }
}

TEST_F(Sizes, DrawsAMillionTransitions) {
  constexpr std::size_t kTransitions = 1'000'000;
  const std::string input = generate("million.json", [&](const auto& put) {
    put(R"({"states": [["a", "b"]], "accept": ["b"], "start": "a", "transitions": [)");
    for (std::size_t i = 0; i < kTransitions; ++i) {
      put(i == 0 ? "\n" : ",\n");
      put(i % 2 == 0 ? R"(["straight", "a", "b", "x"])"
                     : R"({"label": "x", "to": "b", "type": "straight", "from": "a"})");
    }
    put("\n]}\n");
  });

  const ProcessResult result = quillmap({"-i", input, "-o", path("million.svg")});
  EXPECT_EQ(result.exit_status, 0) << result.stderr_text;
  EXPECT_EQ(result.stderr_text, "");

  std::string expected(kTwoStateHead);
  for (std::size_t i = 0; i < kTransitions; ++i) expected += kTwoStateArrowPath;
  expected += kTwoStateMiddle;
  for (std::size_t i = 0; i < kTransitions; ++i) {
    expected += kTwoStateLabelOpening;
    expected += "x";
    expected += kTwoStateLabelClosing;
  }
  expected += kDocumentEnd;
  EXPECT_TRUE(read_file(path("million.svg")) == expected) << "the document differs";
}

// The document stands whole in memory before its one write. Beside it the run holds the
// machine, which the texts borrow from, and what is left of the canvas; together they may
// come to one more document, and a few MiB of pages taken whole, but no more. Each shape
// draws one kind of element many times over, with names and labels as short as can be, so
// that the machine and the canvas weigh as much as they can against the document.
TEST_F(Sizes, PeakMemoryStaysWithinTwiceTheDocumentForEveryShape) {
  constexpr std::size_t kElements = 100'000;
  using Emit = std::function<void(const std::function<void(std::string_view)>&)>;
  const auto transitions = [](std::string_view states, std::string (*transition)(std::size_t)) {
    return Emit([=](const auto& put) {
      put(R"({"states":[[)");
      put(states);
      put(R"(]],"accept":["a"],"start":"a","transitions":[)");
      for (std::size_t i = 0; i < kElements; ++i) {
        put(i == 0 ? "\n" : ",\n");
        put(transition(i));
      }
      put("\n]}\n");
    });
  };
  struct Shape {
    std::string name;
    Emit emit;
  };
  const Shape shapes[] = {
      {"empty names in one row",
       [](const auto& put) {
         put(R"({"states":[[)");
         for (std::size_t i = 0; i < kElements; ++i) put(i == 0 ? R"("")" : R"(,"")");
         put(R"(]],"accept":[],"start":"","transitions":[]})");
       }},
      {"distinct names on a grid",
       [](const auto& put) {
         constexpr std::size_t kSide = 317;
         put(R"({"states":[)");
         for (std::size_t i = 0; i < kElements; ++i) {
           if (i % kSide == 0) put(i == 0 ? "[" : "],[");
           if (i % kSide != 0) put(",");
           put("\"n" + std::to_string(i) + "\"");
         }
         put(R"(]],"accept":["n1"],"start":"n0","transitions":[]})");
       }},
      {"straight transitions", transitions(R"("a","b")",
                                           [](std::size_t i) -> std::string {
                                             return i % 2 == 0 ? R"(["straight","a","b",""])"
                                                               : R"(["straight","b","a",""])";
                                           })},
      {"arcs", transitions(R"("a","b")",
                           [](std::size_t i) -> std::string {
                             return std::string(i % 2 == 0 ? R"(["arc","a","b","",")"
                                                           : R"(["arc","b","a","",")") +
                                    (i / 2 % 2 == 0 ? "clockwise" : "anti-clockwise") + "\"]";
                           })},
      {"self-loops", transitions(R"("a")",
                                 [](std::size_t i) -> std::string {
                                   return i % 2 == 0 ? R"(["self-arc","a","","top"])"
                                                     : R"(["self-arc","a","","bottom"])";
                                 })},
  };
  const long baseline = small_run_peak();

  for (const Shape& shape : shapes) {
    const std::string input = generate("shape.json", shape.emit);
    const ProcessResult result = quillmap({"-i", input, "-o", path("shape.svg")});
    EXPECT_EQ(result.exit_status, 0) << shape.name << ": " << result.stderr_text;
    const std::string document = read_file(path("shape.svg"));
    EXPECT_TRUE(document.starts_with("<svg viewBox=") && document.ends_with("</svg>"))
        << shape.name;
    const long document_kib = static_cast<long>(document.size() / 1024);
    if (kMeasuresMemory) {
      EXPECT_LE(result.peak_rss_kib - baseline, 2 * document_kib + 4 * kMiB)
          << shape.name << ": document " << document_kib << " KiB";
    }
  }
}

// Skipping keeps one byte per open array or object and never recurses; a value that is read
// stops at its depth limit long before the stack could matter.
TEST_F(Sizes, NestsAMillionDeepUnderAnUnknownKeyButStopsReadValuesAtTheirLimit) {
  constexpr std::size_t kLevels = 1'000'000;
  const auto nested = [&](bool closed) {
    return [=](const auto& put) {
      put(R"({"comment": )");
      for (std::size_t i = 0; i < kLevels / 2; ++i) put(R"([{"k": )");
      if (!closed) return;
      put("null");
      for (std::size_t i = 0; i < kLevels / 2; ++i) put("}]");
      put(R"(, "states": [["a", "b"]], "accept": ["b"], "start": "a",)");
      put(R"( "transitions": [{"type": "straight", "from": "a", "to": "b", "label": "x"}]})");
    };
  };
  const long baseline = small_run_peak();

  const ProcessResult deep =
      quillmap({"-i", generate("deep.json", nested(true)), "-o", path("deep.svg")});
  EXPECT_EQ(deep.signal, 0);
  EXPECT_EQ(deep.exit_status, 0) << deep.stderr_text;
  EXPECT_EQ(read_file(path("deep.svg")), two_state_document());
  // One byte per level is 1 MiB; a word per level, or a frame, would be several times that.
  if (kMeasuresMemory) {
    EXPECT_LT(deep.peak_rss_kib, baseline + 3 * kMiB + kHugePageGrowth);
  }

  const ProcessResult open = quillmap({"-i", generate("open.json", nested(false))});
  EXPECT_EQ(open.signal, 0);
  EXPECT_EQ(
      open.stderr_text,
      "Malformed machine specification: EOF while parsing a value at line 1 column 3500012\n");

  // The same depth where the value is read, and where it is held for a transition.
  const std::string under_states = generate("states.json", [&](const auto& put) {
    put(R"({"states": )");
    for (std::size_t i = 0; i < kLevels; ++i) put("[");
  });
  const std::string under_label = generate("label.json", [&](const auto& put) {
    put(R"({"transitions": [{"label": )");
    for (std::size_t i = 0; i < kLevels; ++i) put("[");
  });
  struct Case {
    std::string input;
    std::string message;
  };
  const Case cases[] = {
      {under_states, "invalid type: sequence, expected a string at line 1 column 14"},
      {under_label, "recursion limit exceeded at line 1 column 152"},
  };
  for (const Case& c : cases) {
    const ProcessResult result = quillmap({"-i", c.input});
    EXPECT_EQ(result.signal, 0);
    EXPECT_EQ(result.stderr_text, "Malformed machine specification: " + c.message + "\n");
  }
}

// 127 arrays and objects may be open at once when a value is read: the document's brace,
// the transitions, one transition and 124 arrays in a member it does not use.
TEST_F(Sizes, ReadsAValueOpenedToItsFullDepth) {
  const auto with_arrays = [](std::size_t arrays) {
    return [=](const auto& put) {
      put(R"({"states": [["a", "b"]], "accept": ["b"], "start": "a",)");
      put(R"( "transitions": [{"type": "straight", "from": "a", "to": "b", "label": "x", "unused": )");
      for (std::size_t i = 0; i < arrays; ++i) put("[");
      for (std::size_t i = 0; i < arrays; ++i) put("]");
      put("}]}");
    };
  };
  const ProcessResult full = quillmap({"-i", generate("full.json", with_arrays(124))});
  EXPECT_EQ(full.exit_status, 0) << full.stderr_text;
  EXPECT_EQ(full.stdout_text, two_state_document() + "\n");

  const ProcessResult over = quillmap({"-i", generate("over.json", with_arrays(125))});
  EXPECT_EQ(over.exit_status, 1);
  EXPECT_EQ(over.stderr_text,
            "Malformed machine specification: recursion limit exceeded at line 1 column 266\n");
}

}  // namespace
}  // namespace quillmap::test

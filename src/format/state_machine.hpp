// The parsed specification: what a diagram is made of.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_set>
#include <variant>
#include <vector>

namespace quillmap::format {

enum class Sweep : std::uint8_t { AntiClockwise = 0, Clockwise = 1 };
enum class Position : std::uint8_t { Top = 0, Bottom = 1 };

struct Straight {
  std::string from;
  std::string to;
  std::string label;
};

struct Arc {
  std::string from;
  std::string to;
  std::string label;
  Sweep sweep = Sweep::AntiClockwise;
};

struct SelfArc {
  std::string state;
  std::string label;
  Position position = Position::Top;
};

using Transition = std::variant<Straight, Arc, SelfArc>;

// A cell without a name leaves its place in the grid empty.
using Cell = std::optional<std::string>;
using Row = std::vector<Cell>;

struct StateMachine {
  std::vector<Row> states;
  std::unordered_set<std::string> accept;
  std::string start;
  std::vector<Transition> transitions;
};

}  // namespace quillmap::format

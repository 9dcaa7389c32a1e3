#include "machine_generator.hpp"

#include <cmath>
#include <cstdio>
#include <optional>
#include <vector>

namespace quillmap::bench {

namespace {

class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}

  std::uint64_t next() {
    std::uint64_t x = (state_ += 0x9e3779b97f4a7c15ULL);
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
    return x ^ (x >> 31);
  }
  // True with probability numerator / denominator.
  bool chance(std::uint64_t numerator, std::uint64_t denominator) {
    return next() % denominator < numerator;
  }
  std::uint64_t below(std::uint64_t bound) { return next() % bound; }

 private:
  std::uint64_t state_;
};

struct Edge {
  enum class Kind { Straight, Arc, Loop } kind;
  std::size_t from;
  std::size_t to;
  std::string label;
  bool clockwise_or_bottom;
};

struct Machine {
  std::vector<std::vector<std::optional<std::size_t>>> grid;  // state indices
  std::vector<bool> accepting;
  std::vector<std::size_t> row;
  std::vector<std::size_t> column;
  std::vector<Edge> edges;
};

void append_name(std::string& out, std::size_t state) {
  out += 's';
  out += std::to_string(state);
}

void append_quoted_name(std::string& out, std::size_t state) {
  out += '"';
  append_name(out, state);
  out += '"';
}

std::string label(Random& random) {
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::string text;
  const std::uint64_t length = 1 + random.below(4);
  for (std::uint64_t i = 0; i < length; ++i) text += kLetters[random.below(sizeof kLetters - 1)];
  return text;
}

Machine generate(std::size_t states, std::uint64_t seed) {
  Random random(seed);
  Machine machine;
  const auto columns = static_cast<std::size_t>(std::ceil(std::sqrt(static_cast<double>(states))));
  std::size_t placed = 0;
  while (placed < states) {
    auto& cells = machine.grid.emplace_back();
    for (std::size_t c = 0; c < columns && placed < states; ++c) {
      // The first cell is never empty, so the start state sits at the top left.
      if (placed > 0 && random.chance(1, 20)) {
        cells.emplace_back();
        continue;
      }
      cells.emplace_back(placed);
      machine.accepting.push_back(random.chance(1, 10));
      machine.row.push_back(machine.grid.size() - 1);
      machine.column.push_back(c);
      ++placed;
    }
  }

  auto connect = [&](std::size_t a, std::size_t b) {
    const bool reverse = random.chance(1, 2);
    const Edge::Kind kind = random.chance(1, 2) ? Edge::Kind::Straight : Edge::Kind::Arc;
    std::string text = label(random);
    const bool clockwise = random.chance(1, 2);
    machine.edges.push_back({kind, reverse ? b : a, reverse ? a : b, std::move(text), clockwise});
  };
  for (std::size_t r = 0; r < machine.grid.size(); ++r) {
    const auto& cells = machine.grid[r];
    for (std::size_t c = 0; c < cells.size(); ++c) {
      if (!cells[c]) continue;
      const std::size_t state = *cells[c];
      if (c + 1 < cells.size() && cells[c + 1]) connect(state, *cells[c + 1]);
      if (r + 1 < machine.grid.size() && c < machine.grid[r + 1].size() && machine.grid[r + 1][c] &&
          random.chance(3, 5)) {
        connect(state, *machine.grid[r + 1][c]);
      }
      if (random.chance(1, 4)) {
        std::string text = label(random);
        const bool bottom = random.chance(1, 2);
        machine.edges.push_back({Edge::Kind::Loop, state, state, std::move(text), bottom});
      }
    }
  }
  return machine;
}

std::string specification(const Machine& machine) {
  std::string out = "{\n  \"states\": [\n";
  for (std::size_t r = 0; r < machine.grid.size(); ++r) {
    out += "    [";
    const auto& cells = machine.grid[r];
    for (std::size_t c = 0; c < cells.size(); ++c) {
      if (c > 0) out += ", ";
      if (cells[c]) {
        append_quoted_name(out, *cells[c]);
      } else {
        out += "null";
      }
    }
    out += r + 1 < machine.grid.size() ? "],\n" : "]\n";
  }
  out += "  ],\n  \"accept\": [";
  bool first = true;
  for (std::size_t state = 0; state < machine.accepting.size(); ++state) {
    if (!machine.accepting[state]) continue;
    if (!first) out += ", ";
    append_quoted_name(out, state);
    first = false;
  }
  out += "],\n  \"start\": \"s0\",\n  \"transitions\": [\n";
  for (std::size_t i = 0; i < machine.edges.size(); ++i) {
    const Edge& edge = machine.edges[i];
    switch (edge.kind) {
      case Edge::Kind::Straight:
      case Edge::Kind::Arc:
        out += edge.kind == Edge::Kind::Arc ? "    {\"type\": \"arc\", \"from\": "
                                            : "    {\"type\": \"straight\", \"from\": ";
        append_quoted_name(out, edge.from);
        out += ", \"to\": ";
        append_quoted_name(out, edge.to);
        out += ", \"label\": \"" + edge.label + '"';
        if (edge.kind == Edge::Kind::Arc) {
          out += edge.clockwise_or_bottom ? ", \"sweep\": \"clockwise\""
                                          : ", \"sweep\": \"anti-clockwise\"";
        }
        break;
      case Edge::Kind::Loop:
        out += "    {\"type\": \"self-arc\", \"state\": ";
        append_quoted_name(out, edge.from);
        out += ", \"label\": \"" + edge.label + '"';
        out += edge.clockwise_or_bottom ? ", \"position\": \"bottom\"" : ", \"position\": \"top\"";
        break;
    }
    out += i + 1 < machine.edges.size() ? "},\n" : "}\n";
  }
  out += "  ]\n}\n";
  return out;
}

// Positions are quillmap's own, doubled and in points, with y turned upwards as the graph
// format has it. Every node and every edge is pinned: each edge carries its spline (`pos`, one
// cubic Bezier from rim to rim, bowed to its arc's side or looped above or below its state, as
// quillmap draws it) and its label's place (`lp`), so that -n2 routes nothing and places no
// label, and only draws what it is given.
struct Point {
  double x;
  double y;
};

constexpr double kCell = 64;      // points between neighbouring cells
constexpr double kRadius = 16.2;  // half of the nodes' width of 0.45 inches
constexpr double kArrow = 3;      // arrowsize 0.3 of the default 10 points

Point centre_of(const Machine& machine, std::size_t state) {
  return {static_cast<double>(machine.column[state] + 1) * kCell,
          -static_cast<double>(machine.row[state]) * kCell};
}

void append_point(std::string& out, Point p) {
  char text[64];
  std::snprintf(text, sizeof text, "%.2f,%.2f", p.x, p.y);
  out += text;
}

// pos="e,TIP P0 P1 P2 P3" lp="LABEL": a cubic from P0 to P3 with its arrowhead ending at TIP.
void append_spline(std::string& out, const Point (&p)[4], Point tip, Point label) {
  out += ", pos=\"e,";
  append_point(out, tip);
  for (const Point& point : p) {
    out += ' ';
    append_point(out, point);
  }
  out += "\", lp=\"";
  append_point(out, label);
  out += '"';
}

void append_edge_spline(std::string& out, const Machine& machine, const Edge& edge) {
  const Point a = centre_of(machine, edge.from);
  if (edge.kind == Edge::Kind::Loop) {
    // Above the state (y up) or below it: out of the rim at 60 degrees from the top, back in
    // at the mirror place.
    const double side = edge.clockwise_or_bottom ? -1 : 1;
    const double rx = kRadius * 0.5, ry = kRadius * 0.866;
    const Point p[4] = {{a.x - rx, a.y + side * ry},
                        {a.x - 2.2 * kRadius, a.y + side * 2.6 * kRadius},
                        {a.x + 2.2 * kRadius, a.y + side * 2.6 * kRadius},
                        {a.x + rx, a.y + side * (ry + kArrow)}};
    append_spline(out, p, {a.x + rx, a.y + side * ry}, {a.x, a.y + side * 2.6 * kRadius});
    return;
  }
  const Point b = centre_of(machine, edge.to);
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double length = std::hypot(dx, dy);
  const Point u{dx / length, dy / length};
  // With y upwards, the left of the way from a to b is (-uy, ux); a clockwise arc bows to the
  // left, an anti-clockwise one to the right.
  const double bow =
      edge.kind == Edge::Kind::Arc ? (edge.clockwise_or_bottom ? 1 : -1) * 0.3 * length : 0;
  const Point n{-u.y * bow, u.x * bow};
  const Point start{a.x + u.x * kRadius, a.y + u.y * kRadius};
  const Point tip{b.x - u.x * kRadius, b.y - u.y * kRadius};
  const Point end{tip.x - u.x * kArrow, tip.y - u.y * kArrow};
  const Point p[4] = {
      start,
      {start.x + (end.x - start.x) / 3 + n.x, start.y + (end.y - start.y) / 3 + n.y},
      {start.x + 2 * (end.x - start.x) / 3 + n.x, start.y + 2 * (end.y - start.y) / 3 + n.y},
      end};
  const double lift = bow == 0 ? 6 : 0.75 + 6 / std::abs(bow);
  const Point label{(a.x + b.x) / 2 + (bow == 0 ? -u.y * lift : n.x * lift),
                    (a.y + b.y) / 2 + (bow == 0 ? u.x * lift : n.y * lift)};
  append_spline(out, p, tip, label);
}

std::string graph(const Machine& machine) {
  std::string out =
      "digraph machine {\n"
      "  node [shape=circle, width=0.45, fixedsize=true, fontsize=8];\n"
      "  edge [fontsize=6, arrowsize=0.3];\n"
      "  start [label=\"\", style=invis, width=0.01, pos=\"0,0!\"];\n";
  for (std::size_t state = 0; state < machine.row.size(); ++state) {
    out += "  ";
    append_name(out, state);
    out += machine.accepting[state] ? " [shape=doublecircle, pos=\"" : " [pos=\"";
    out += std::to_string((machine.column[state] + 1) * 64);
    out += ',';
    if (machine.row[state] > 0) out += '-';
    out += std::to_string(machine.row[state] * 64);
    out += "!\"];\n";
  }
  {
    const Point s0 = centre_of(machine, 0);
    const double length = std::hypot(s0.x, s0.y);
    const Point u{s0.x / length, s0.y / length};
    const Point tip{s0.x - u.x * kRadius, s0.y - u.y * kRadius};
    const Point end{tip.x - u.x * kArrow, tip.y - u.y * kArrow};
    const Point p[4] = {{0, 0}, {end.x / 3, end.y / 3}, {2 * end.x / 3, 2 * end.y / 3}, end};
    out += "  start -> s0 [pos=\"e,";
    append_point(out, tip);
    for (const Point& point : p) {
      out += ' ';
      append_point(out, point);
    }
    out += "\"];\n";
  }
  for (const Edge& edge : machine.edges) {
    out += "  ";
    append_name(out, edge.from);
    out += " -> ";
    append_name(out, edge.to);
    out += " [label=\"" + edge.label + '"';
    append_edge_spline(out, machine, edge);
    out += "];\n";
  }
  out += "}\n";
  return out;
}

}  // namespace

GeneratedMachine generate_machine(std::size_t states, std::uint64_t seed) {
  const Machine machine = generate(states, seed);
  return {specification(machine), graph(machine)};
}

}  // namespace quillmap::bench

#include "geometry/path_instruction.hpp"

#include "geometry/number_text.hpp"

namespace quillmap::geometry {

namespace {

void append_numbers(std::string& out, char letter, std::initializer_list<double> numbers) {
  out += letter;
  for (double number : numbers) {
    out += ' ';
    append_two_decimals(out, number);
  }
}

void append_arc(std::string& out, char letter, double rx, double ry, double x_axis_rotation,
                bool large_arc_flag, bool sweep_flag, double x, double y) {
  append_numbers(out, letter, {rx, ry, x_axis_rotation});
  out += large_arc_flag ? " 1" : " 0";
  out += sweep_flag ? " 1 " : " 0 ";
  append_two_decimals(out, x);
  out += ' ';
  append_two_decimals(out, y);
}

void append_one(std::string& out, const MoveTo& i) {
  append_numbers(out, 'M', {i.x, i.y});
}
void append_one(std::string& out, const MoveBy& i) {
  append_numbers(out, 'm', {i.x, i.y});
}
void append_one(std::string& out, const LineTo& i) {
  append_numbers(out, 'L', {i.x, i.y});
}
void append_one(std::string& out, const LineBy& i) {
  append_numbers(out, 'l', {i.x, i.y});
}
void append_one(std::string& out, const VerticalTo& i) {
  append_numbers(out, 'V', {i.y});
}
void append_one(std::string& out, const VerticalBy& i) {
  append_numbers(out, 'v', {i.y});
}
void append_one(std::string& out, const HorizontalTo& i) {
  append_numbers(out, 'H', {i.x});
}
void append_one(std::string& out, const HorizontalBy& i) {
  append_numbers(out, 'h', {i.x});
}
void append_one(std::string& out, const CubicTo& i) {
  append_numbers(out, 'C', {i.x1, i.y1, i.x2, i.y2, i.x, i.y});
}
void append_one(std::string& out, const CubicBy& i) {
  append_numbers(out, 'c', {i.x1, i.y1, i.x2, i.y2, i.x, i.y});
}
void append_one(std::string& out, const SmoothCubicTo& i) {
  append_numbers(out, 'S', {i.x2, i.y2, i.x, i.y});
}
void append_one(std::string& out, const SmoothCubicBy& i) {
  append_numbers(out, 's', {i.x2, i.y2, i.x, i.y});
}
void append_one(std::string& out, const QuadraticTo& i) {
  append_numbers(out, 'Q', {i.x1, i.y1, i.x, i.y});
}
void append_one(std::string& out, const QuadraticBy& i) {
  append_numbers(out, 'q', {i.x1, i.y1, i.x, i.y});
}
void append_one(std::string& out, const SmoothQuadraticTo& i) {
  append_numbers(out, 'T', {i.x, i.y});
}
void append_one(std::string& out, const SmoothQuadraticBy& i) {
  append_numbers(out, 't', {i.x, i.y});
}
void append_one(std::string& out, const ArcTo& i) {
  append_arc(out, 'A', i.rx, i.ry, i.x_axis_rotation, i.large_arc_flag, i.sweep_flag, i.x, i.y);
}
void append_one(std::string& out, const ArcBy& i) {
  append_arc(out, 'a', i.rx, i.ry, i.x_axis_rotation, i.large_arc_flag, i.sweep_flag, i.x, i.y);
}
void append_one(std::string& out, const ClosePath&) {
  out += 'Z';
}

}  // namespace

void append_render(std::string& out, const PathInstruction& instruction) {
  std::visit([&out](const auto& variant) { append_one(out, variant); }, instruction);
}

std::string render(const PathInstruction& instruction) {
  std::string out;
  append_render(out, instruction);
  return out;
}

void append_render(std::string& out, std::span<const PathInstruction> instructions) {
  bool first = true;
  for (const PathInstruction& instruction : instructions) {
    if (!first) out += ' ';
    first = false;
    append_render(out, instruction);
  }
}

std::string render(std::span<const PathInstruction> instructions) {
  std::string out;
  append_render(out, instructions);
  return out;
}

}  // namespace quillmap::geometry

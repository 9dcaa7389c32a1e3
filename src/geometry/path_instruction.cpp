#include "geometry/path_instruction.hpp"

#include "text/number_text.hpp"

namespace quillmap::geometry {

namespace {

char* write_numbers(char* out, char letter, std::initializer_list<double> numbers) {
  *out++ = letter;
  for (double number : numbers) {
    *out++ = ' ';
    out = text::write_two_decimals(out, number);
  }
  return out;
}

char* write_arc(char* out, char letter, double rx, double ry, double x_axis_rotation,
                bool large_arc_flag, bool sweep_flag, double x, double y) {
  out = write_numbers(out, letter, {rx, ry, x_axis_rotation});
  *out++ = ' ';
  *out++ = large_arc_flag ? '1' : '0';
  *out++ = ' ';
  *out++ = sweep_flag ? '1' : '0';
  *out++ = ' ';
  out = text::write_two_decimals(out, x);
  *out++ = ' ';
  return text::write_two_decimals(out, y);
}

}  // namespace

char* write_render(char* out, const MoveTo& i) {
  return write_numbers(out, 'M', {i.x, i.y});
}
char* write_render(char* out, const MoveBy& i) {
  return write_numbers(out, 'm', {i.x, i.y});
}
char* write_render(char* out, const LineTo& i) {
  return write_numbers(out, 'L', {i.x, i.y});
}
char* write_render(char* out, const LineBy& i) {
  return write_numbers(out, 'l', {i.x, i.y});
}
char* write_render(char* out, const VerticalTo& i) {
  return write_numbers(out, 'V', {i.y});
}
char* write_render(char* out, const VerticalBy& i) {
  return write_numbers(out, 'v', {i.y});
}
char* write_render(char* out, const HorizontalTo& i) {
  return write_numbers(out, 'H', {i.x});
}
char* write_render(char* out, const HorizontalBy& i) {
  return write_numbers(out, 'h', {i.x});
}
char* write_render(char* out, const CubicTo& i) {
  return write_numbers(out, 'C', {i.x1, i.y1, i.x2, i.y2, i.x, i.y});
}
char* write_render(char* out, const CubicBy& i) {
  return write_numbers(out, 'c', {i.x1, i.y1, i.x2, i.y2, i.x, i.y});
}
char* write_render(char* out, const SmoothCubicTo& i) {
  return write_numbers(out, 'S', {i.x2, i.y2, i.x, i.y});
}
char* write_render(char* out, const SmoothCubicBy& i) {
  return write_numbers(out, 's', {i.x2, i.y2, i.x, i.y});
}
char* write_render(char* out, const QuadraticTo& i) {
  return write_numbers(out, 'Q', {i.x1, i.y1, i.x, i.y});
}
char* write_render(char* out, const QuadraticBy& i) {
  return write_numbers(out, 'q', {i.x1, i.y1, i.x, i.y});
}
char* write_render(char* out, const SmoothQuadraticTo& i) {
  return write_numbers(out, 'T', {i.x, i.y});
}
char* write_render(char* out, const SmoothQuadraticBy& i) {
  return write_numbers(out, 't', {i.x, i.y});
}
char* write_render(char* out, const ArcTo& i) {
  return write_arc(out, 'A', i.rx, i.ry, i.x_axis_rotation, i.large_arc_flag, i.sweep_flag, i.x,
                   i.y);
}
char* write_render(char* out, const ArcBy& i) {
  return write_arc(out, 'a', i.rx, i.ry, i.x_axis_rotation, i.large_arc_flag, i.sweep_flag, i.x,
                   i.y);
}
char* write_render(char* out, const ClosePath&) {
  *out++ = 'Z';
  return out;
}

char* write_render(char* out, const PathInstruction& instruction) {
  return std::visit([out](const auto& variant) { return write_render(out, variant); }, instruction);
}

void append_render(std::string& out, const PathInstruction& instruction) {
  char buffer[kInstructionTextCapacity];
  out.append(buffer, write_render(buffer, instruction));
}

std::string render(const PathInstruction& instruction) {
  std::string out;
  append_render(out, instruction);
  return out;
}

void append_render(std::string& out, std::span<const PathInstruction> instructions) {
  PathDataWriter path_data(out);
  for (const PathInstruction& instruction : instructions) path_data(instruction);
}

std::string render(std::span<const PathInstruction> instructions) {
  std::string out;
  append_render(out, instructions);
  return out;
}

}  // namespace quillmap::geometry

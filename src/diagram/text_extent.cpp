#include "diagram/text_extent.hpp"

#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace quillmap::diagram {

namespace {

// Thousandths of an em for the characters from space to tilde, regular and bold, measured in a
// browser on its default face (whose advances are those of the common Times-like serifs).
constexpr std::array<std::uint16_t, 95> kRegular{
    250, 333, 408, 500, 500, 833, 778, 180, 333, 333, 500, 564, 250, 333, 250, 278, 500, 500, 500,
    500, 500, 500, 500, 500, 500, 500, 278, 278, 564, 564, 564, 444, 921, 722, 667, 667, 722, 611,
    556, 722, 722, 333, 389, 722, 611, 889, 722, 722, 556, 722, 667, 556, 611, 722, 722, 944, 722,
    722, 611, 333, 278, 333, 469, 500, 333, 444, 500, 444, 500, 444, 333, 500, 500, 278, 278, 500,
    278, 778, 500, 500, 500, 500, 333, 389, 278, 500, 500, 722, 500, 500, 444, 480, 200, 480, 541,
};
constexpr std::array<std::uint16_t, 95> kBold{
    250, 333, 555, 500, 500, 1000, 833, 278, 333, 333, 500, 570, 250, 333, 250, 278, 500, 500,  500,
    500, 500, 500, 500, 500, 500,  500, 333, 333, 570, 570, 570, 500, 930, 722, 667, 722, 722,  667,
    611, 778, 778, 389, 500, 778,  667, 944, 722, 778, 611, 778, 722, 556, 667, 722, 722, 1000, 722,
    722, 667, 333, 278, 333, 581,  500, 333, 500, 556, 444, 556, 444, 333, 500, 556, 278, 333,  556,
    278, 833, 556, 500, 556, 556,  444, 389, 333, 556, 500, 722, 500, 500, 444, 394, 220, 394,  520,
};
constexpr double kOtherAdvance = 0.5;
constexpr double kWideAdvance = 1;

constexpr double kAboveAnchor = 0.66;
constexpr double kBelowAnchor = 0.46;

bool is_space(std::uint32_t c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool is_zero_width(std::uint32_t c) {
  return (c >= 0x0300 && c <= 0x036f) || (c >= 0x1ab0 && c <= 0x1aff) ||
         (c >= 0x1dc0 && c <= 0x1dff) || (c >= 0x200b && c <= 0x200f) ||
         (c >= 0x20d0 && c <= 0x20ff) || (c >= 0x2060 && c <= 0x2064) ||
         (c >= 0xfe00 && c <= 0xfe0f) || (c >= 0xfe20 && c <= 0xfe2f) || c == 0xfeff || c < 0x20 ||
         (c >= 0x7f && c < 0xa0);
}

bool is_wide(std::uint32_t c) {
  return (c >= 0x1100 && c <= 0x115f) || (c >= 0x2e80 && c <= 0x303e) ||
         (c >= 0x3041 && c <= 0x33ff) || (c >= 0x3400 && c <= 0x4dbf) ||
         (c >= 0x4e00 && c <= 0x9fff) || (c >= 0xa000 && c <= 0xa4cf) ||
         (c >= 0xac00 && c <= 0xd7a3) || (c >= 0xf900 && c <= 0xfaff) ||
         (c >= 0xfe30 && c <= 0xfe4f) || (c >= 0xff00 && c <= 0xff60) ||
         (c >= 0xffe0 && c <= 0xffe6) || (c >= 0x1f300 && c <= 0x1faff) ||
         (c >= 0x20000 && c <= 0x3fffd);
}

// The next code point of well-formed UTF-8 (the reader accepts nothing else); moves `at` on.
std::uint32_t next_code_point(std::string_view text, std::size_t& at) {
  const auto byte = [&](std::size_t i) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(text[i]));
  };
  const std::uint32_t first = byte(at);
  std::size_t length = first < 0x80 ? 1 : first < 0xe0 ? 2 : first < 0xf0 ? 3 : 4;
  if (at + length > text.size()) length = text.size() - at;
  std::uint32_t c = length == 1 ? first : first & (0x7fu >> length);
  for (std::size_t i = 1; i < length; ++i) c = (c << 6) | (byte(at + i) & 0x3f);
  at += length;
  return c;
}

}  // namespace

double font_size(const ExtraData& extra) {
  if (std::holds_alternative<SelfArrow>(extra)) return kSelfArrowFontSize;
  if (std::holds_alternative<Rotate>(extra)) return kLabelFontSize;
  return kStateFontSize;
}

double text_advance(std::string_view utf8, bool bold) {
  const std::array<std::uint16_t, 95>& table = bold ? kBold : kRegular;
  std::uint32_t thousandths = 0;
  double other = 0;
  // A run of white space counts once, and only between two characters that are drawn.
  bool pending_space = false;
  bool drawn_before = false;
  std::size_t at = 0;
  // Printable ASCII without spaces, the common case, is summed directly.
  while (at < utf8.size()) {
    const auto byte = static_cast<unsigned char>(utf8[at]);
    if (byte <= ' ' || byte >= 0x7f) break;
    thousandths += table[byte - 0x20];
    drawn_before = true;
    ++at;
  }
  while (at < utf8.size()) {
    const std::uint32_t c = next_code_point(utf8, at);
    if (is_space(c)) {
      pending_space = drawn_before;
      continue;
    }
    if (is_zero_width(c)) continue;
    if (pending_space) thousandths += table[0];
    pending_space = false;
    drawn_before = true;
    if (c < 0x7f) {
      thousandths += table[c - 0x20];
    } else {
      other += is_wide(c) ? kWideAdvance : kOtherAdvance;
    }
  }
  return static_cast<double>(thousandths) / 1000 + other;
}

geometry::Box unturned_text_box(std::string_view text, const ExtraData& extra, double x, double y) {
  const double advance = text_advance(text, std::holds_alternative<FinalState>(extra));
  if (advance == 0) return geometry::Box{};
  const double size = font_size(extra);
  const double half_width = advance * size / 2;
  return geometry::Box{x - half_width, y - kAboveAnchor * size, x + half_width,
                       y + kBelowAnchor * size};
}

geometry::Box turned_box(const geometry::Box& box, double degrees, double cx, double cy) {
  if (box.empty() || degrees == 0) return box;
  // Quarter turns, the most common after none, are turned exactly.
  double c = 0;
  double s = 0;
  if (degrees == 90 || degrees == -270) {
    s = 1;
  } else if (degrees == -90 || degrees == 270) {
    s = -1;
  } else {
    const double radians = degrees * std::numbers::pi / 180;
    c = std::cos(radians);
    s = std::sin(radians);
  }
  geometry::Box turned;
  for (const geometry::Point corner :
       {geometry::Point{box.min_x, box.min_y}, geometry::Point{box.max_x, box.min_y},
        geometry::Point{box.min_x, box.max_y}, geometry::Point{box.max_x, box.max_y}}) {
    const double dx = corner.x - cx;
    const double dy = corner.y - cy;
    turned.add(geometry::Point{cx + c * dx - s * dy, cy + s * dx + c * dy});
  }
  return turned;
}

}  // namespace quillmap::diagram

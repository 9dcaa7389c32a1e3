#include "diagram/svg.hpp"

#include <array>
#include <cmath>
#include <numbers>

#include "geometry/number_text.hpp"
#include "geometry/point.hpp"
#include "geometry/transforms.hpp"

namespace quillmap::diagram {

namespace {

using geometry::append_shortest;
using geometry::append_two_decimals;
using geometry::PathInstruction;

constexpr double kQuarterTurn = std::numbers::pi / 2;

// Points along +x; turned into the arrow's direction before use.
constexpr std::array<PathInstruction, 3> kArrowHead{
    geometry::LineBy{-2, 2},
    geometry::MoveBy{0, -4},
    geometry::LineBy{2, 2},
};

constexpr std::string_view kStyle =
    "<style>path{fill:none;stroke:black;stroke-linecap:round}"
    "text{text-anchor:middle;dominant-baseline:middle}"
    ".state{font-size:x-large}.state.final{font-weight:bold}.self-arrow{font-size:small}"
    "</style>";

void append_escaped(std::string& out, std::string_view text) {
  std::size_t plain_from = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    std::string_view entity;
    switch (text[i]) {
      case '&':
        entity = "&amp;";
        break;
      case '<':
        entity = "&lt;";
        break;
      case '>':
        entity = "&gt;";
        break;
      default:
        continue;
    }
    out.append(text, plain_from, i - plain_from);
    out += entity;
    plain_from = i + 1;
  }
  out.append(text, plain_from);
}

// Reduced to (-360, 360) by the truncating remainder, then turned half a turn when it would
// otherwise stand upside down; exactly 90 and 270 (and their negatives) are left as they are.
double upright_degrees(double angle) {
  double a = std::fmod(angle, 360.0);
  if (a > 90 && a < 270) {
    a -= 180;
  } else if (a > -270 && a < -90) {
    a += 180;
  }
  return a;
}

struct ExtraText {
  std::string& out;
  void operator()(const State&) const { out += "class=\"state\""; }
  void operator()(const FinalState&) const { out += "class=\"state final\""; }
  void operator()(const SelfArrow&) const { out += "class=\"self-arrow\""; }
  void operator()(const Rotate& r) const {
    out += "transform=\"rotate(";
    append_shortest(out, upright_degrees(r.angle));
    out += ' ';
    append_shortest(out, r.cx);
    out += ' ';
    append_shortest(out, r.cy);
    out += ")\"";
  }
};

// Enough for a typical instruction or text element; the string still grows if a number is long.
constexpr std::size_t kBytesPerInstruction = 40;
constexpr std::size_t kBytesPerText = 80;
constexpr std::size_t kFixedBytes = 512;

}  // namespace

double smaller(double bound, double value) {
  if (std::isnan(bound)) return value;
  if (std::isnan(value)) return bound;
  return value < bound ? value : bound;
}

double larger(double bound, double value) {
  if (std::isnan(bound)) return value;
  if (std::isnan(value)) return bound;
  return value > bound ? value : bound;
}

void arrow(Svg& svg, double x1, double y1, double x2, double y2, std::string_view label) {
  const double dx = x2 - x1;
  const double dy = y2 - y1;
  const double theta = std::atan2(dy, dx);
  const double ux = std::cos(theta);
  const double uy = std::sin(theta);

  svg.paths.push_back(geometry::MoveTo{x1 + 9 * ux, y1 + 9 * uy});
  svg.paths.push_back(geometry::LineBy{dx - 18 * ux, dy - 18 * uy});
  geometry::Point current{0, 0};
  for (const PathInstruction& step : kArrowHead) {
    svg.paths.push_back(geometry::rotated(step, theta, 0, 0, current));
  }

  const double x = x1 + dx / 2 + 2 * std::cos(theta - kQuarterTurn);
  const double y = y1 + dy / 2 + 2 * std::sin(theta - kQuarterTurn);
  svg.texts.push_back(TextItem{label, x, y, Rotate{theta * 180 / std::numbers::pi, x, y}});
}

void append_render(std::string& out, const TextItem& item) {
  out += "<text x=\"";
  append_two_decimals(out, item.x);
  out += "\" y=\"";
  append_two_decimals(out, item.y);
  out += "\" ";
  std::visit(ExtraText{out}, item.extra);
  out += '>';
  append_escaped(out, item.text);
  out += "</text>";
}

std::string render(const TextItem& item) {
  std::string out;
  append_render(out, item);
  return out;
}

void append_render(std::string& out, const Svg& svg) {
  const double vx = svg.min_x - 8;
  const double vy = svg.min_y - 8;
  const double vw = (svg.max_x - svg.min_x) + 16;
  const double vh = (svg.max_y - svg.min_y) + 16;

  std::size_t text_bytes = 0;
  for (const TextItem& item : svg.texts) text_bytes += item.text.size();
  out.reserve(out.size() + kFixedBytes + svg.paths.size() * kBytesPerInstruction +
              svg.texts.size() * kBytesPerText + text_bytes);

  out += "<svg viewBox=\"";
  append_two_decimals(out, vx);
  out += ' ';
  append_two_decimals(out, vy);
  out += ' ';
  append_two_decimals(out, vw);
  out += ' ';
  append_two_decimals(out, vh);
  out += "\"><rect fill=\"white\" x=\"";
  append_two_decimals(out, vx);
  out += "\" y=\"";
  append_two_decimals(out, vy);
  out += "\" width=\"100%\" height=\"100%\" />";
  out += kStyle;
  out += "<path d=\"";
  geometry::append_render(out, std::span<const PathInstruction>(svg.paths));
  out += "\"/>";
  for (const TextItem& item : svg.texts) append_render(out, item);
  out += "</svg>";
}

std::string render(const Svg& svg) {
  std::string out;
  append_render(out, svg);
  return out;
}

ExtraData scaled_independent(const ExtraData& extra, double sx, double sy, double cx, double cy) {
  if (const Rotate* r = std::get_if<Rotate>(&extra)) {
    return Rotate{r->angle, sx * (r->cx - cx) + cx, sy * (r->cy - cy) + cy};
  }
  return extra;
}

ExtraData scaled(const ExtraData& extra, double factor, double cx, double cy) {
  return scaled_independent(extra, factor, factor, cx, cy);
}

Svg scaled_independent(const Svg& svg, double sx, double sy, double cx, double cy) {
  Svg result;
  result.min_x = sx * (svg.min_x - cx) + cx;
  result.max_x = sx * (svg.max_x - cx) + cx;
  result.min_y = sy * (svg.min_y - cy) + cy;
  result.max_y = sy * (svg.max_y - cy) + cy;
  result.paths = geometry::scaled_independent(svg.paths, sx, sy, cx, cy);
  result.texts.reserve(svg.texts.size());
  for (const TextItem& item : svg.texts) {
    result.texts.push_back(TextItem{item.text, sx * (item.x - cx) + cx, sy * (item.y - cy) + cy,
                                    scaled_independent(item.extra, sx, sy, cx, cy)});
  }
  return result;
}

Svg scaled(const Svg& svg, double factor, double cx, double cy) {
  return scaled_independent(svg, factor, factor, cx, cy);
}

}  // namespace quillmap::diagram

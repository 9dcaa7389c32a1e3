#include "api/fit.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace quillmap {

namespace {

// The margin the document leaves around its bounds, in its own units.
constexpr double kMargin = 8;

// The document's opening up to the background rect's corner: everything the view box decides.
constexpr std::string_view kViewBoxOpening = "<svg viewBox=\"";
constexpr std::string_view kRectCorner = "\"><rect fill=\"white\" x=\"";
constexpr std::string_view kRectY = "\" y=\"";

// A number of hundredths as the document writes numbers, with two decimals.
void append_hundredths(std::string& out, std::int64_t n) {
  if (n < 0) out += '-';
  const std::uint64_t magnitude =
      n < 0 ? std::uint64_t{0} - static_cast<std::uint64_t>(n) : static_cast<std::uint64_t>(n);
  out += std::to_string(magnitude / 100);
  out += '.';
  out += static_cast<char>('0' + magnitude % 100 / 10);
  out += static_cast<char>('0' + magnitude % 10);
}

// The length of the opening the view box decides: up to the closing quote of the rect's `y`.
std::size_t opening_length(std::string_view document) {
  if (!document.starts_with(kViewBoxOpening)) return 0;
  const std::size_t corner = document.find(kRectCorner);
  if (corner == std::string_view::npos) return 0;
  const std::size_t y = document.find(kRectY, corner + kRectCorner.size());
  if (y == std::string_view::npos) return 0;
  const std::size_t quote = document.find('"', y + kRectY.size());
  return quote == std::string_view::npos ? 0 : quote + 1;
}

bool finite(const MapBox& box) {
  return std::isfinite(box.min_x) && std::isfinite(box.min_y) && std::isfinite(box.max_x) &&
         std::isfinite(box.max_y);
}

std::int64_t in_hundredths(double value) {
  return static_cast<std::int64_t>(std::llround(value * 100));
}

}  // namespace

void fit_warnings(Inspection& inspection) {
  if (!finite(inspection.map.extent)) return;
  std::erase_if(inspection.warnings,
                [](const Warning& warning) { return warning.kind == WarningKind::Clipped; });
}

void fit(Inspection& inspection) {
  const std::size_t opening = opening_length(inspection.svg);
  const MapBox& extent = inspection.map.extent;
  if (opening == 0 || !finite(extent)) return;
  fit_warnings(inspection);

  // The view box as the document writes it, which the map read back from it.
  const ViewBox& view = inspection.map.view_box;
  const std::int64_t x = in_hundredths(view.x);
  const std::int64_t y = in_hundredths(view.y);
  const std::int64_t width = in_hundredths(view.width);
  const std::int64_t height = in_hundredths(view.height);
  const auto outward = [](double value) { return static_cast<std::int64_t>(value); };
  const std::int64_t left = std::min(x, outward(std::floor((extent.min_x - kMargin) * 100)));
  const std::int64_t top = std::min(y, outward(std::floor((extent.min_y - kMargin) * 100)));
  const std::int64_t right =
      std::max(x + width, outward(std::ceil((extent.max_x + kMargin) * 100)));
  const std::int64_t bottom =
      std::max(y + height, outward(std::ceil((extent.max_y + kMargin) * 100)));
  if (left == x && top == y && right == x + width && bottom == y + height) return;

  std::string svg;
  svg.reserve(inspection.svg.size() + 32);
  svg += kViewBoxOpening;
  append_hundredths(svg, left);
  svg += ' ';
  append_hundredths(svg, top);
  svg += ' ';
  append_hundredths(svg, right - left);
  svg += ' ';
  append_hundredths(svg, bottom - top);
  svg += kRectCorner;
  append_hundredths(svg, left);
  svg += kRectY;
  append_hundredths(svg, top);
  svg += '"';
  svg.append(inspection.svg, opening, std::string::npos);
  inspection.svg = std::move(svg);
  inspection.map.view_box =
      ViewBox{static_cast<double>(left) / 100, static_cast<double>(top) / 100,
              static_cast<double>(right - left) / 100, static_cast<double>(bottom - top) / 100};
}

}  // namespace quillmap

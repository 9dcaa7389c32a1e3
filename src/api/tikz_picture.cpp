// The TikZ picture of a drawing, read from the drawing's own document: its view box, each path
// of its path data (every one starts with an absolute move) and each text element, so that
// the picture cannot draw other than the document draws. The document's numbers have two
// decimals; the picture reckons with them as whole hundredths, so that each point a relative
// step reaches is written exactly, and only the control points of arcs (which PGF has no
// endpoint form of that it computes exactly) come from arithmetic of its own.

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <new>
#include <numbers>
#include <optional>
#include <quillmap/quillmap.hpp>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "geometry/trigonometry.hpp"
#include "text/number_text.hpp"
#include "text/tex_text.hpp"

namespace quillmap {

namespace {

// A unit of the document at 96 dots an inch, in big points.
constexpr double kUnitInBigPoints = 0.75;
// The sizes the document's style gives its texts, as a browser takes them: medium, x-large
// and small, in units of the document.
constexpr double kTextSize = 16;
constexpr double kStateSize = 24;
constexpr double kLoopLabelSize = 13;
// TeX's numbers and lengths stay below 16384 (points).
constexpr double kTeXLimit = 16383;

struct Unreadable {};

// The document's numbers, read as whole hundredths.
class DocumentReader {
 public:
  explicit DocumentReader(std::string_view text) : text_(text) {}

  bool at_end() const { return at_ >= text_.size(); }
  void skip_spaces() {
    while (at_ < text_.size() && text_[at_] == ' ') ++at_;
  }
  char peek() const { return at_end() ? '\0' : text_[at_]; }
  char letter() {
    skip_spaces();
    if (at_end()) throw Unreadable{};
    return text_[at_++];
  }
  std::int64_t hundredths() {
    skip_spaces();
    const bool negative = peek() == '-';
    if (negative) ++at_;
    std::int64_t whole = 0;
    const char* first = text_.data() + at_;
    const auto [end, error] = std::from_chars(first, text_.data() + text_.size(), whole);
    if (error != std::errc{} || end == first) throw Unreadable{};
    at_ = static_cast<std::size_t>(end - text_.data());
    std::int64_t fraction = 0;
    if (peek() == '.') {
      ++at_;
      for (int digit = 0; digit < 2; ++digit) {
        const char c = peek();
        if (c < '0' || c > '9') throw Unreadable{};
        fraction = fraction * 10 + (c - '0');
        ++at_;
      }
    } else {
      throw Unreadable{};
    }
    if (whole > 1'000'000'000'000) throw Unreadable{};
    const std::int64_t value = whole * 100 + fraction;
    return negative ? -value : value;
  }
  bool flag() {
    const char c = letter();
    if (c != '0' && c != '1') throw Unreadable{};
    return c == '1';
  }
  // The text up to `end`, which must follow, and past it.
  std::string_view until(std::string_view end) {
    const std::size_t found = text_.find(end, at_);
    if (found == std::string_view::npos) throw Unreadable{};
    const std::string_view taken = text_.substr(at_, found - at_);
    at_ = found + end.size();
    return taken;
  }
  bool take(std::string_view expected) {
    if (text_.substr(at_).starts_with(expected)) {
      at_ += expected.size();
      return true;
    }
    return false;
  }
  void expect(std::string_view expected) {
    if (!take(expected)) throw Unreadable{};
  }

 private:
  std::string_view text_;
  std::size_t at_ = 0;
};

struct Point {
  std::int64_t x = 0;
  std::int64_t y = 0;
};

// Writes the picture's text, keeping the largest magnitude of its coordinates.
class PictureWriter {
 public:
  explicit PictureWriter(std::string& out) : out_(out) {}

  void hundredths(std::int64_t n) {
    const std::uint64_t magnitude =
        n < 0 ? std::uint64_t{0} - static_cast<std::uint64_t>(n) : static_cast<std::uint64_t>(n);
    largest_ = std::max(largest_, static_cast<double>(magnitude) / 100);
    if (n < 0) out_ += '-';
    out_ += std::to_string(magnitude / 100);
    out_ += '.';
    out_ += static_cast<char>('0' + magnitude % 100 / 10);
    out_ += static_cast<char>('0' + magnitude % 10);
  }
  void point(const Point& p) {
    out_ += '(';
    hundredths(p.x);
    out_ += ',';
    hundredths(p.y);
    out_ += ')';
  }
  // A computed point, rounded to hundredths as the document's are.
  void point(double x, double y) {
    point(Point{static_cast<std::int64_t>(std::llround(x * 100)),
                static_cast<std::int64_t>(std::llround(y * 100))});
  }
  double largest() const { return largest_; }

 private:
  std::string& out_;
  double largest_ = 0;
};

double units(std::int64_t hundredths) {
  return static_cast<double>(hundredths) / 100;
}

// One path of the document (from one absolute move to the next) as one \draw.
class PathConverter {
 public:
  PathConverter(std::string& out, PictureWriter& writer) : out_(out), writer_(writer) {}

  void move(const Point& to) {
    if (open_) out_ += ' ';
    writer_.point(to);
    open_ = true;
    current_ = to;
    start_ = to;
    forget_controls();
  }
  void line(const Point& to) {
    out_ += " -- ";
    writer_.point(to);
    current_ = to;
    forget_controls();
  }
  void cubic(const Point& c1, const Point& c2, const Point& to) {
    out_ += " .. controls ";
    writer_.point(c1);
    out_ += " and ";
    writer_.point(c2);
    out_ += " .. ";
    writer_.point(to);
    current_ = to;
    forget_controls();
    cubic_control_ = c2;
  }
  void quadratic(const Point& control, const Point& to) {
    // The cubic of the same curve: its controls two thirds of the way to the quadratic's.
    const double x0 = units(current_.x), y0 = units(current_.y);
    const double qx = units(control.x), qy = units(control.y);
    const double x = units(to.x), y = units(to.y);
    out_ += " .. controls ";
    writer_.point(x0 + 2 * (qx - x0) / 3, y0 + 2 * (qy - y0) / 3);
    out_ += " and ";
    writer_.point(x + 2 * (qx - x) / 3, y + 2 * (qy - y) / 3);
    out_ += " .. ";
    writer_.point(to);
    current_ = to;
    forget_controls();
    quadratic_control_ = control;
  }
  // The reflection of the last control point, or the current point after anything else.
  Point smooth_cubic_control() const { return reflected(cubic_control_); }
  Point smooth_quadratic_control() const { return reflected(quadratic_control_); }
  void arc(double rx, double ry, double rotation, bool large, bool sweep, const Point& to);
  void close() {
    out_ += " -- cycle";
    current_ = start_;
    forget_controls();
  }
  const Point& current() const { return current_; }

 private:
  Point reflected(const std::optional<Point>& control) const {
    if (!control) return current_;
    return Point{2 * current_.x - control->x, 2 * current_.y - control->y};
  }
  void forget_controls() {
    cubic_control_.reset();
    quadratic_control_.reset();
  }

  std::string& out_;
  PictureWriter& writer_;
  bool open_ = false;
  Point current_, start_;
  std::optional<Point> cubic_control_, quadratic_control_;
};

// An elliptical arc from its end points (as SVG gives it) to its centre, radii and angles, and
// from there to cubic Béziers of at most a quarter turn each, which is what a browser draws
// too; the last one ends at the arc's own end point, written as the document wrote it.
void PathConverter::arc(double rx, double ry, double rotation, bool large, bool sweep,
                        const Point& to) {
  const double x1 = units(current_.x), y1 = units(current_.y);
  const double x2 = units(to.x), y2 = units(to.y);
  if (current_.x == to.x && current_.y == to.y) return;
  rx = std::fabs(rx);
  ry = std::fabs(ry);
  if (rx == 0 || ry == 0) {
    line(to);
    return;
  }
  const geometry::SineCosine phi = geometry::sine_cosine(rotation * std::numbers::pi / 180);
  const double dx = (x1 - x2) / 2, dy = (y1 - y2) / 2;
  const double xp = phi.cos * dx + phi.sin * dy;
  const double yp = -phi.sin * dx + phi.cos * dy;
  // Radii too small to reach are grown, keeping their ratio, until they just do.
  const double lambda = (xp * xp) / (rx * rx) + (yp * yp) / (ry * ry);
  if (lambda > 1) {
    const double grow = std::sqrt(lambda);
    rx *= grow;
    ry *= grow;
  }
  const double numerator = rx * rx * ry * ry - rx * rx * yp * yp - ry * ry * xp * xp;
  const double denominator = rx * rx * yp * yp + ry * ry * xp * xp;
  double coefficient = std::sqrt(std::max(0.0, numerator / denominator));
  if (large == sweep) coefficient = -coefficient;
  const double cxp = coefficient * rx * yp / ry;
  const double cyp = -coefficient * ry * xp / rx;
  const double cx = phi.cos * cxp - phi.sin * cyp + (x1 + x2) / 2;
  const double cy = phi.sin * cxp + phi.cos * cyp + (y1 + y2) / 2;
  const double start = geometry::arc_tangent((yp - cyp) / ry, (xp - cxp) / rx);
  const double end = geometry::arc_tangent((-yp - cyp) / ry, (-xp - cxp) / rx);
  double turn = end - start;
  if (sweep && turn < 0) turn += 2 * std::numbers::pi;
  if (!sweep && turn > 0) turn -= 2 * std::numbers::pi;

  const int pieces =
      std::max(1, static_cast<int>(std::ceil(std::fabs(turn) / (std::numbers::pi / 2) - 1e-9)));
  const double step = turn / pieces;
  const geometry::SineCosine quarter = geometry::sine_cosine(step / 4);
  const double k = 4.0 / 3.0 * quarter.sin / quarter.cos;
  const auto at = [&](double angle, double& x, double& y, double& tx, double& ty) {
    const geometry::SineCosine t = geometry::sine_cosine(angle);
    x = cx + rx * phi.cos * t.cos - ry * phi.sin * t.sin;
    y = cy + rx * phi.sin * t.cos + ry * phi.cos * t.sin;
    tx = -rx * phi.cos * t.sin - ry * phi.sin * t.cos;
    ty = -rx * phi.sin * t.sin + ry * phi.cos * t.cos;
  };
  double x = 0, y = 0, tx = 0, ty = 0;
  at(start, x, y, tx, ty);
  for (int piece = 1; piece <= pieces; ++piece) {
    double nx = 0, ny = 0, ntx = 0, nty = 0;
    at(start + step * piece, nx, ny, ntx, nty);
    out_ += " .. controls ";
    writer_.point(x + k * tx, y + k * ty);
    out_ += " and ";
    writer_.point(nx - k * ntx, ny - k * nty);
    out_ += " .. ";
    if (piece == pieces) {
      writer_.point(to);
    } else {
      writer_.point(nx, ny);
    }
    x = nx, y = ny, tx = ntx, ty = nty;
  }
  current_ = to;
  forget_controls();
}

Point plus(const Point& a, std::int64_t dx, std::int64_t dy) {
  return Point{a.x + dx, a.y + dy};
}

// Converts the document's path data, one \draw for each path.
void write_paths(std::string& out, PictureWriter& writer, std::string_view data) {
  DocumentReader reader(data);
  std::optional<PathConverter> path;
  Point current;
  const auto finish = [&] {
    if (path) out += ";\n";
    path.reset();
  };
  reader.skip_spaces();
  while (!reader.at_end()) {
    const char command = reader.letter();
    const bool relative = command >= 'a' && command <= 'z';
    const Point base = relative ? current : Point{};
    const auto point = [&] {
      const std::int64_t x = reader.hundredths();
      return plus(base, x, reader.hundredths());
    };
    if (command == 'M') {
      finish();
      out += "\\draw ";
      path.emplace(out, writer);
      current = point();
      path->move(current);
      reader.skip_spaces();
      continue;
    }
    if (!path) throw Unreadable{};
    switch (command) {
      case 'm':
        path->move(point());
        break;
      case 'L':
      case 'l':
        path->line(point());
        break;
      case 'H':
      case 'h':
        path->line(Point{(relative ? current.x : 0) + reader.hundredths(), current.y});
        break;
      case 'V':
      case 'v':
        path->line(Point{current.x, (relative ? current.y : 0) + reader.hundredths()});
        break;
      case 'C':
      case 'c': {
        const Point c1 = point();
        const Point c2 = point();
        path->cubic(c1, c2, point());
        break;
      }
      case 'S':
      case 's': {
        const Point c1 = path->smooth_cubic_control();
        const Point c2 = point();
        path->cubic(c1, c2, point());
        break;
      }
      case 'Q':
      case 'q': {
        const Point control = point();
        path->quadratic(control, point());
        break;
      }
      case 'T':
      case 't': {
        const Point control = path->smooth_quadratic_control();
        path->quadratic(control, point());
        break;
      }
      case 'A':
      case 'a': {
        const double rx = units(reader.hundredths());
        const double ry = units(reader.hundredths());
        const double rotation = units(reader.hundredths());
        const bool large = reader.flag();
        const bool sweep = reader.flag();
        path->arc(rx, ry, rotation, large, sweep, point());
        break;
      }
      case 'Z':
      case 'z':
        path->close();
        break;
      default:
        throw Unreadable{};
    }
    current = path->current();
    reader.skip_spaces();
  }
  finish();
}

// The text of a text element with the document's three entities read back.
std::string unescaped(std::string_view text) {
  std::string plain;
  plain.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '&') {
      plain += text[i];
      continue;
    }
    constexpr std::array<std::pair<std::string_view, char>, 3> kEntities{
        {{"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}}};
    bool known = false;
    for (const auto& [entity, c] : kEntities) {
      if (text.substr(i).starts_with(entity)) {
        plain += c;
        i += entity.size() - 1;
        known = true;
        break;
      }
    }
    if (!known) throw Unreadable{};
  }
  return plain;
}

struct Refused {
  char32_t character;
};

// Each text element as a node at its anchor, in the style of its class or turned as it is.
void write_texts(std::string& out, PictureWriter& writer, DocumentReader& reader) {
  while (reader.take("<text x=\"")) {
    Point anchor;
    anchor.x = reader.hundredths();
    reader.expect("\" y=\"");
    anchor.y = reader.hundredths();
    reader.expect("\" ");
    std::string style;
    if (reader.take("class=\"state\"")) {
      style = "quillmap state";
    } else if (reader.take("class=\"state final\"")) {
      style = "quillmap final";
    } else if (reader.take("class=\"self-arrow\"")) {
      style = "quillmap loop label";
    } else {
      reader.expect("transform=\"rotate(");
      const std::string_view angle = reader.until(" ");
      reader.until(")\"");
      // SVG turns clockwise on its page, whose y grows downwards; TikZ turns the other way.
      if (angle != "0" && angle != "-0") {
        style = "rotate=";
        if (angle.starts_with('-')) {
          style += angle.substr(1);
        } else {
          style += '-';
          style += angle;
        }
      }
    }
    reader.expect(">");
    const std::string text = unescaped(reader.until("</text>"));
    std::string shown;
    if (const auto refused = text::append_tex_text(shown, text)) throw Refused{*refused};
    if (shown.empty()) continue;
    out += "\\node";
    if (!style.empty()) {
      out += '[';
      out += style;
      out += ']';
    }
    out += " at ";
    writer.point(anchor);
    out += " {";
    out += shown;
    out += "};\n";
  }
}

void append_number(std::string& out, double value) {
  text::append_shortest(out, value);
}

// A length in big points: `size` units of the document at the picture's scale.
void append_length(std::string& out, double size, double scale) {
  // To a ten-thousandth of a big point, far below what a page shows.
  append_number(out, std::round(size * kUnitInBigPoints * scale * 1e4) / 1e4);
  out += "bp";
}

void append_font(std::string& out, double size, double scale) {
  out += "font=\\fontsize{";
  append_length(out, size, scale);
  out += "}{";
  append_length(out, size * 1.2, scale);
  out += "}\\selectfont";
}

struct Picture {
  std::string text;
  double width = 0;  // in big points
  double height = 0;
};

std::string code_point_text(char32_t c) {
  constexpr std::string_view kDigits = "0123456789ABCDEF";
  std::string text = "U+";
  for (int shift = c > 0xFFFF ? 20 : 12; shift >= 0; shift -= 4)
    text += kDigits[(c >> shift) & 0xF];
  return text;
}

std::variant<Picture, Failure> picture_of(std::string_view document, double scale) {
  if (!(std::isfinite(scale) && scale > 0)) {
    return make_failure(FailureKind::Specification,
                        "The picture's scale must be a positive finite number");
  }
  Picture picture;
  std::string& out = picture.text;
  out.reserve(document.size() * 2 + 1024);
  PictureWriter writer(out);
  try {
    DocumentReader reader(document);
    reader.expect("<svg viewBox=\"");
    const std::int64_t vx = reader.hundredths();
    const std::int64_t vy = reader.hundredths();
    const std::int64_t vw = reader.hundredths();
    const std::int64_t vh = reader.hundredths();
    reader.until("<path d=\"");
    const std::string_view data = reader.until("\"/>");

    out += "\\begin{tikzpicture}[x=";
    append_length(out, 1, scale);
    out += ",y=-";
    append_length(out, 1, scale);
    out += ",line width=";
    append_length(out, 1, scale);
    out += ",line cap=round,miter limit=4,\n  every node/.style={anchor=mid,inner sep=0pt,";
    append_font(out, kTextSize, scale);
    out += "},\n  quillmap state/.style={";
    append_font(out, kStateSize, scale);
    out += "},\n  quillmap final/.style={";
    append_font(out, kStateSize, scale);
    out += "\\bfseries},\n  quillmap loop label/.style={";
    append_font(out, kLoopLabelSize, scale);
    out += "}]\n";
    // The document shows its view box and nothing outside it, on a white ground.
    const Point corner{vx, vy};
    const Point far{vx + vw, vy + vh};
    for (const std::string_view command : {"\\useasboundingbox ", "\\clip ", "\\fill[white] "}) {
      out += command;
      writer.point(corner);
      out += " rectangle ";
      writer.point(far);
      out += ";\n";
    }
    write_paths(out, writer, data);
    write_texts(out, writer, reader);
    reader.expect("</svg>");
    if (!reader.at_end()) throw Unreadable{};
    out += "\\end{tikzpicture}\n";
    picture.width = units(vw) * kUnitInBigPoints * scale;
    picture.height = units(vh) * kUnitInBigPoints * scale;
  } catch (const Unreadable&) {
    return make_failure(FailureKind::Specification, "Not a document that quillmap drew");
  } catch (const Refused& refused) {
    return make_failure(FailureKind::Specification,
                        "A name or label holds " + code_point_text(refused.character) +
                            ", which TeX cannot print and an SVG file cannot hold");
  }
  // A big point is 1.00375 points.
  const double largest = writer.largest();
  if (largest >= kTeXLimit || largest * kUnitInBigPoints * scale * 1.00375 >= kTeXLimit) {
    std::string message = "The picture is too large for TeX: its coordinates reach ";
    append_number(message, std::ceil(largest));
    message += " units, and TeX holds numbers and lengths up to 16383 (points)";
    return make_failure(FailureKind::Specification, std::move(message));
  }
  return picture;
}

std::variant<Picture, Failure> draw_picture(std::string_view json, const PictureOptions& options) {
  Result drawn = render_machine(json, Options{options.fit});
  if (auto* failure = std::get_if<Failure>(&drawn)) return std::move(*failure);
  return picture_of(std::get<std::string>(drawn), options.scale);
}

}  // namespace

Result render_tikz(std::string_view json, const PictureOptions& options) noexcept {
  try {
    auto picture = draw_picture(json, options);
    if (auto* failure = std::get_if<Failure>(&picture)) return std::move(*failure);
    return std::move(std::get<Picture>(picture).text);
  } catch (const std::bad_alloc&) {
    return make_failure(FailureKind::OutOfMemory, "Out of memory");
  }
}

Result render_latex(std::string_view json, const PictureOptions& options) noexcept {
  try {
    auto picture = draw_picture(json, options);
    if (auto* failure = std::get_if<Failure>(&picture)) return std::move(*failure);
    const Picture& drawn = std::get<Picture>(picture);
    // One page the size of the picture, with no margin, indent or page number, and the first
    // line's box against the page's top edge.
    std::string document = "\\documentclass{article}\n\\usepackage[paperwidth=";
    append_number(document, drawn.width);
    document += "bp,paperheight=";
    append_number(document, drawn.height);
    document +=
        "bp,margin=0pt]{geometry}\n\\usepackage{tikz}\n\\pagestyle{empty}\n"
        "\\setlength{\\parindent}{0pt}\n\\setlength{\\topskip}{0pt}\n\\begin{document}\n";
    document += drawn.text;
    document += "\\end{document}\n";
    return document;
  } catch (const std::bad_alloc&) {
    return make_failure(FailureKind::OutOfMemory, "Out of memory");
  }
}

}  // namespace quillmap

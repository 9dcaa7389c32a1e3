#include "diagram/document.hpp"

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>
#include <numbers>
#include <type_traits>

#include "geometry/bit_cast.hpp"
#include "geometry/point.hpp"
#include "geometry/transforms.hpp"
#include "geometry/trigonometry.hpp"
#include "text/number_text.hpp"

namespace quillmap::diagram {

namespace {

using geometry::PathDataWriter;
using geometry::PathInstruction;
using text::append_two_decimals;

constexpr std::string_view kStyle =
    "<style>path{fill:none;stroke:black;stroke-linecap:round}"
    "text{text-anchor:middle;dominant-baseline:middle}"
    ".state{font-size:x-large}.state.final{font-weight:bold}.self-arrow{font-size:small}"
    "</style>";

// The entity that stands for the byte in a text element, or nothing for a byte that stands
// for itself.
std::string_view entity_of(char c) {
  switch (c) {
    case '&':
      return "&amp;";
    case '<':
      return "&lt;";
    case '>':
      return "&gt;";
    default:
      return {};
  }
}

void append_escaped(std::string& out, std::string_view text) {
  std::size_t plain_from = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const std::string_view entity = entity_of(text[i]);
    if (entity.empty()) continue;
    out.append(text, plain_from, i - plain_from);
    out += entity;
    plain_from = i + 1;
  }
  out.append(text, plain_from);
}

char* write_text(char* out, std::string_view text) {
  std::memcpy(out, text.data(), text.size());
  return out + text.size();
}

// Writes into the buffer of a text element (kTextTagCapacity below).
struct ExtraText {
  char* out;
  char* operator()(const State&) const { return write_text(out, "class=\"state\""); }
  char* operator()(const FinalState&) const { return write_text(out, "class=\"state final\""); }
  char* operator()(const SelfArrow&) const { return write_text(out, "class=\"self-arrow\""); }
  char* operator()(const Rotate& r) const {
    char* end = write_text(out, "transform=\"rotate(");
    end = text::write_shortest(end, upright_degrees(r.angle));
    *end++ = ' ';
    end = text::write_shortest(end, r.cx);
    *end++ = ' ';
    end = text::write_shortest(end, r.cy);
    return write_text(end, ")\"");
  }
};

// Everything of a text element but its text: the start tag with two numbers, and the extra
// attribute with at most three more.
constexpr std::size_t kTextTagCapacity = 64 + 5 * text::kNumberTextCapacity;

// Enough for a typical instruction or text element; the string still grows if a number is long.
constexpr std::size_t kBytesPerInstruction = 40;
constexpr std::size_t kBytesPerText = 80;
constexpr std::size_t kFixedBytes = 512;

}  // namespace

std::size_t document_capacity(std::size_t instructions, std::size_t texts, std::size_t text_bytes) {
  return kFixedBytes + instructions * kBytesPerInstruction + texts * kBytesPerText + text_bytes + 1;
}

double upright_degrees(double angle) {
  double a = std::fmod(angle, 360.0);
  if (a > 90 && a < 270) {
    a -= 180;
  } else if (a > -270 && a < -90) {
    a += 180;
  }
  return a;
}

namespace {

// A text element's start tag, into a buffer with kTextTagCapacity bytes free.
char* write_start_tag(char* out, const TextItem& item) {
  char* end = write_text(out, "<text x=\"");
  end = text::write_two_decimals(end, item.x);
  end = write_text(end, "\" y=\"");
  end = text::write_two_decimals(end, item.y);
  end = write_text(end, "\" ");
  end = std::visit(ExtraText{end}, item.extra);
  *end++ = '>';
  return end;
}

// The text as append_escaped gives it, into a buffer with five bytes free for each of its bytes.
char* write_escaped(char* out, std::string_view text) {
  for (const char c : text) {
    const std::string_view entity = entity_of(c);
    if (entity.empty()) {
      *out++ = c;
    } else {
      out = write_text(out, entity);
    }
  }
  return out;
}

constexpr std::string_view kTextEnd = "</text>";

}  // namespace

void append_render(std::string& out, const TextItem& item) {
  char buffer[kTextTagCapacity];
  out.append(buffer, write_start_tag(buffer, item));
  append_escaped(out, item.text);
  out += kTextEnd;
}

std::string render(const TextItem& item) {
  std::string out;
  append_render(out, item);
  return out;
}

namespace {

struct Bounds {
  double min_x, max_x, min_y, max_y;
};

// Scaling about a centre, shared by the scaled canvas and the document written from the
// drawn canvas, so that the two cannot differ in a single digit.
struct CanvasScaling {
  double sx, sy, cx, cy;
  geometry::Scaling each = geometry::make_scaling(sx, sy, cx, cy);

  Bounds bounds(const Svg& svg) const {
    return Bounds{sx * (svg.min_x - cx) + cx, sx * (svg.max_x - cx) + cx,
                  sy * (svg.min_y - cy) + cy, sy * (svg.max_y - cy) + cy};
  }
  // Each kind of instruction is scaled as itself: the lists hand out kinds, not variants.
  template <class Kind>
  Kind instruction(const Kind& instruction) const {
    return each(instruction);
  }
  TextItem item(const TextItem& item) const {
    return TextItem{item.text, sx * (item.x - cx) + cx, sy * (item.y - cy) + cy,
                    scaled_independent(item.extra, sx, sy, cx, cy)};
  }
};

struct NoScaling {
  Bounds bounds(const Svg& svg) const { return Bounds{svg.min_x, svg.max_x, svg.min_y, svg.max_y}; }
  template <class Kind>
  const Kind& instruction(const Kind& instruction) const {
    return instruction;
  }
  const TextItem& item(const TextItem& item) const { return item; }
};

// Room for the document, known before it is written so the text is never moved while it
// grows: a generous guess per element costs nothing beyond what is written, since pages
// that are reserved but never touched take no memory. One byte more is left for the line
// feed that follows the document on standard output.
std::size_t document_capacity(const Svg& svg) {
  return diagram::document_capacity(svg.paths.size(), svg.texts.size(), svg.texts.text_bytes());
}

// Reads the canvas's lists in order, leaving them as they are.
struct Reading {
  template <class List, class Visit>
  static void each(const List& list, Visit&& visit) {
    list.for_each(visit);
  }
};

// Reads the canvas's lists in order, giving back their storage as it goes.
struct UsingUp {
  template <class List, class Visit>
  static void each(List& list, Visit&& visit) {
    list.consume(visit);
  }
};

// Everything before the path data: the view box 8 units outside the bounds on every side,
// the white background, the style, and the path's start tag up to its data.
void append_opening(std::string& out, const Bounds& bounds) {
  const double vx = bounds.min_x - 8;
  const double vy = bounds.min_y - 8;
  const double vw = (bounds.max_x - bounds.min_x) + 16;
  const double vh = (bounds.max_y - bounds.min_y) + 16;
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
}

template <class Traversal, class Canvas, class Scaling>
void append_document(std::string& out, Canvas& svg, const Scaling& scaling) {
  out.reserve(out.size() + document_capacity(svg));
  append_opening(out, scaling.bounds(svg));
  {
    PathDataWriter path_data(out);
    Traversal::each(svg.paths,
                    [&](const auto& instruction) { path_data(scaling.instruction(instruction)); });
  }
  out += "\"/>";
  Traversal::each(svg.texts, [&](const TextItem& item) { append_render(out, scaling.item(item)); });
  out += "</svg>";
}

}  // namespace

std::string render(const PathList& paths) {
  std::string out;
  PathDataWriter path_data(out);
  paths.for_each(path_data);
  return out;
}

void append_render(std::string& out, const Svg& svg) {
  append_document<Reading>(out, svg, NoScaling{});
}

std::string render(const Svg& svg) {
  std::string out;
  append_render(out, svg);
  return out;
}

std::string render_scaled(const Svg& svg, double factor, double cx, double cy) {
  std::string out;
  append_document<Reading>(out, svg, CanvasScaling{factor, factor, cx, cy});
  return out;
}

std::string render_scaled(Svg&& svg, double factor, double cx, double cy) {
  std::string out;
  append_document<UsingUp>(out, svg, CanvasScaling{factor, factor, cx, cy});
  return out;
}

namespace {

// A relative step's kind and the bits of its numbers, all that its text depends on.
struct StepKey {
  std::uint64_t kind;  // a number of its own for each kind, and an arc's two flags
  std::array<std::uint64_t, 6> bits;

  // Word by word, with no branch and no call: a defaulted comparison calls memcmp for the
  // numbers, on every step and every run.
  bool operator==(const StepKey& other) const {
    std::uint64_t differ = kind ^ other.kind;
    for (std::size_t i = 0; i < bits.size(); ++i) differ |= bits[i] ^ other.bits[i];
    return differ == 0;
  }
};

template <class... Numbers>
StepKey step_key(std::uint64_t kind, Numbers... numbers) {
  StepKey key{kind, {}};
  std::size_t at = 0;
  ((key.bits[at++] = geometry::bit_cast<std::uint64_t>(numbers)), ...);
  return key;
}

StepKey key_of(const geometry::CubicBy& s) {
  return step_key(3, s.x1, s.y1, s.x2, s.y2, s.x, s.y);
}
StepKey key_of(const geometry::ArcBy& s) {
  const std::uint64_t flags = (s.large_arc_flag ? 1u : 0u) | (s.sweep_flag ? 2u : 0u);
  return step_key(4 | flags << 4, s.rx, s.ry, s.x_axis_rotation, s.x, s.y);
}

// A step of two numbers costs about as much to find as to write.
template <class Kind>
inline constexpr bool kRemembered =
    std::is_same_v<Kind, geometry::CubicBy> || std::is_same_v<Kind, geometry::ArcBy>;

// Texts of relative steps written before, found again by their key. A drawing takes the same
// few steps over and over: every state's outline is the same arcs, and the arrow heads and
// shafts along the grid's few directions repeat theirs, so most relative steps are copies of
// a text written before, which is the text written for exactly these numbers.
class StepTexts {
 public:
  static constexpr std::size_t kMostBytes = 192;

  // A document of `capacity` bytes: a small one takes few slots, so that it does not pay for
  // room a large drawing's many different steps need.
  explicit StepTexts(std::size_t capacity)
      : bits_(capacity < kLargeDocument ? kFewSlotBits : kManySlotBits),
        sizes_(new std::uint8_t[std::size_t{1} << bits_]()),
        slots_(new Slot[std::size_t{1} << bits_]) {}

  // Writes the remembered text of the step after a space at `out`, which has kMostBytes
  // bytes free, and gives its end; nullptr when the step's text is not remembered. The slot's
  // whole text room is copied: a copy of fixed size costs less than finding the size first.
  char* write(const StepKey& key, char* out) const { return write(key, slot_of(key), out); }
  char* write(const StepKey& key, std::size_t at, char* out) const {
    if (sizes_[at] == 0 || !(slots_[at].key == key)) return nullptr;
    std::memcpy(out, slots_[at].text, kMostBytes);
    return out + sizes_[at];
  }
  void remember(const StepKey& key, std::string_view text) { remember(key, slot_of(key), text); }
  void remember(const StepKey& key, std::size_t at, std::string_view text) {
    if (text.empty() || text.size() > kMostBytes) return;
    slots_[at].key = key;
    sizes_[at] = static_cast<std::uint8_t>(text.size());
    std::memcpy(slots_[at].text, text.data(), text.size());
  }

 private:
  // Only the sizes start out zero, so that a small drawing touches no more of the slots than
  // it fills.
  struct Slot {
    StepKey key;
    char text[kMostBytes];
  };

  // Each number is multiplied by a constant of its own, all side by side, rather than one
  // after another through one running hash: a slot is found for every step and every run.
  std::size_t slot_of(const StepKey& key) const {
    std::uint64_t h = key.kind * kKindFactor;
    for (std::size_t i = 0; i < kFactors.size(); ++i) h ^= key.bits[i] * kFactors[i];
    return slot_of_hash(h);
  }

 public:
  // The slot of a key of one number, the rest zero: slot_of's, without the products of the
  // zeros.
  std::size_t slot_of_one(std::uint64_t kind, std::uint64_t bits) const {
    return slot_of_hash(kind * kKindFactor ^ bits * kFactors[0]);
  }

 private:
  static constexpr std::uint64_t kKindFactor = 0x9e3779b97f4a7c15ULL;
  static constexpr std::array<std::uint64_t, 6> kFactors = {
      0xc2b2ae3d27d4eb4fULL, 0x165667b19e3779f9ULL, 0x27d4eb2f165667c5ULL,
      0x94d049bb133111ebULL, 0xbf58476d1ce4e5b9ULL, 0xff51afd7ed558ccdULL};

  std::size_t slot_of_hash(std::uint64_t h) const {
    h ^= h >> 29;
    return static_cast<std::size_t>((h * 0x9e3779b97f4a7c15ULL) >> (64 - bits_));
  }

  // From a document of this size up, 1024 slots, so that a large drawing's different steps do
  // not drive each other out; below it 64.
  static constexpr std::size_t kLargeDocument = std::size_t{256} << 10;
  static constexpr unsigned kFewSlotBits = 6;
  static constexpr unsigned kManySlotBits = 10;

  unsigned bits_;
  std::unique_ptr<std::uint8_t[]> sizes_;  // 0: empty
  std::unique_ptr<Slot[]> slots_;
};

}  // namespace

// Each instruction drawn is written at once, scaled as the document writer scales it. The
// path data is gathered in a buffer of its own and added to the document some thirty
// kilobytes at a time, so that a step costs its text written into place and not a call that
// grows the string. Every step is written after a space; the very first one's is dropped.
class DrawnDocument::PathData final : public PathSink {
 public:
  PathData(std::string& out, const CanvasScaling& scaling, DrawingWatch* watch)
      : out_(out),
        scaling_(scaling),
        watch_(watch),
        path_start_(out.size()),
        texts_(out.capacity()) {}

  void take(const PathInstruction& instruction) override {
    std::visit([this](const auto& kind) { write(kind); }, instruction);
  }
  void take(const geometry::MoveTo& instruction) override { write(instruction); }
  void take(const geometry::LineBy& instruction) override { write(instruction); }
  void take(const geometry::CubicBy& instruction) override { write(instruction); }

  // A run's text is remembered as the steps' texts together, under its kind and value. It is
  // only taken whole: a run at the very start (whose first space is dropped) or one during
  // which the buffer was added to the document is not remembered.
  bool start_run(RunKind kind, double value) override {
    if (watch_ != nullptr && watch_->tells_steps(kind)) {
      run_start_ = nullptr;
      return false;
    }
    if (static_cast<std::size_t>(std::end(buffer_) - at_) < StepTexts::kMostBytes) flush();
    // The key is written in place, field by field: a key built whole and copied in was read
    // back in wider loads than it was stored with, which stalled every run.
    const std::uint64_t run_kind = kRunKinds + static_cast<unsigned>(kind);
    const auto value_bits = geometry::bit_cast<std::uint64_t>(value);
    run_key_.kind = run_kind;
    run_key_.bits[0] = value_bits;
    run_slot_ = texts_.slot_of_one(run_kind, value_bits);
    if (!first_) {
      if (char* const end = texts_.write(run_key_, run_slot_, at_); end != nullptr) {
        at_ = end;
        return true;
      }
    }
    run_start_ = first_ ? nullptr : at_;
    return false;
  }
  void end_run() override {
    if (run_start_ == nullptr) return;
    texts_.remember(run_key_, run_slot_,
                    std::string_view(run_start_, static_cast<std::size_t>(at_ - run_start_)));
    run_start_ = nullptr;
  }

  // The bytes of path data written so far, in the document and gathered.
  std::size_t written() const {
    return out_.size() - path_start_ + static_cast<std::size_t>(at_ - data_start_);
  }

  // Adds what is gathered to the document.
  void flush() {
    out_.append(data_start_, static_cast<std::size_t>(at_ - data_start_));
    at_ = buffer_;
    data_start_ = buffer_;
    run_start_ = nullptr;
  }

 private:
  template <class Kind>
  void write(const Kind& instruction) {
    // Every instruction after the first follows its one-space separator.
    if (watch_ != nullptr)
      watch_->instruction(PathInstruction(instruction), first_ ? 0 : written() + 1);
    if (static_cast<std::size_t>(std::end(buffer_) - at_) < kStepRoom) flush();
    char* const start = at_;
    if (start == buffer_ && first_) data_start_ = buffer_ + 1;
    first_ = false;
    if constexpr (kRemembered<Kind>) {
      const StepKey key = key_of(instruction);
      if (char* const end = texts_.write(key, start); end != nullptr) {
        at_ = end;
        return;
      }
      *start = ' ';
      at_ = geometry::write_render(start + 1, scaling_.instruction(instruction));
      texts_.remember(key, std::string_view(start, static_cast<std::size_t>(at_ - start)));
    } else {
      *start = ' ';
      at_ = geometry::write_render(start + 1, scaling_.instruction(instruction));
    }
  }

  static constexpr std::size_t kStepRoom = 1 + geometry::kInstructionTextCapacity;

  // Runs are remembered under kinds of their own, past those of single steps.
  static constexpr std::uint64_t kRunKinds = 1 << 8;

  std::string& out_;
  CanvasScaling scaling_;
  DrawingWatch* watch_;
  std::size_t path_start_;
  StepTexts texts_;
  StepKey run_key_{};  // only kind and bits[0] are ever set
  std::size_t run_slot_ = 0;
  const char* run_start_ = nullptr;
  bool first_ = true;
  char buffer_[32768];
  char* at_ = buffer_;
  const char* data_start_ = buffer_;
};

// The text items as they are drawn, each record its extra data's index (with a bit for a
// rotation about the item's own anchor), its text's place and length, and its numbers as
// they are: eight bytes each, read back once.
class DrawnDocument::Texts final : public TextSink {
 public:
  Texts(LargeBlockSource large_blocks, DrawingWatch* watch)
      : blocks_(large_blocks), watch_(watch) {}

  void take(const TextItem& item) override {
    if (watch_ != nullptr) watch_->text(item);
    std::byte* out = blocks_.room();
    const auto* rotate = std::get_if<Rotate>(&item.extra);
    const bool centred =
        rotate != nullptr &&
        geometry::bit_cast<std::uint64_t>(rotate->cx) ==
            geometry::bit_cast<std::uint64_t>(item.x) &&
        geometry::bit_cast<std::uint64_t>(rotate->cy) == geometry::bit_cast<std::uint64_t>(item.y);
    *out++ = static_cast<std::byte>(item.extra.index() | (centred ? kCentred : 0u));
    out = put(out, reinterpret_cast<std::uintptr_t>(item.text.data()));
    out = put(out, item.text.size());
    out = put(out, item.x);
    out = put(out, item.y);
    if (rotate != nullptr) {
      out = put(out, rotate->angle);
      if (!centred) {
        out = put(out, rotate->cx);
        out = put(out, rotate->cy);
      }
    }
    blocks_.commit(out);
  }

  // Hands every item to `visit` in order, giving each block back once it has been read.
  template <class Visit>
  void consume(Visit&& visit) {
    blocks_.consume([&](const std::byte* at) {
      const auto first = static_cast<unsigned>(*at++);
      const auto text = reinterpret_cast<const char*>(get<std::uintptr_t>(at));
      const auto size = get<std::size_t>(at);
      TextItem item{std::string_view(text, size), get<double>(at), get<double>(at), State{}};
      switch (first & kIndexMask) {
        case 0:
          break;
        case 1:
          item.extra = FinalState{};
          break;
        case 2:
          item.extra = SelfArrow{};
          break;
        default: {
          const double angle = get<double>(at);
          if ((first & kCentred) != 0) {
            item.extra = Rotate{angle, item.x, item.y};
          } else {
            const double cx = get<double>(at);
            item.extra = Rotate{angle, cx, get<double>(at)};
          }
        }
      }
      visit(item);
      return at;
    });
  }

 private:
  static constexpr unsigned kIndexMask = 0x3;
  static constexpr unsigned kCentred = 0x4;
  static_assert(std::variant_size_v<ExtraData> == 4 &&
                1 + 2 * 8 + 5 * 8 <= ByteBlocks::kMostRecordBytes);

  template <class Value>
  static std::byte* put(std::byte* out, Value value) {
    std::memcpy(out, &value, sizeof value);
    return out + sizeof value;
  }
  template <class Value>
  static Value get(const std::byte*& at) {
    Value value;
    std::memcpy(&value, at, sizeof value);
    at += sizeof value;
    return value;
  }

  ByteBlocks blocks_;
  DrawingWatch* watch_;
};

DrawnDocument::DrawnDocument(Svg& canvas, double factor, double cx, double cy)
    : canvas_(canvas), factor_(factor), cx_(cx), cy_(cy) {}

DrawnDocument::~DrawnDocument() {
  canvas_.paths.send_to(nullptr);
  canvas_.texts.send_to(nullptr);
}

void DrawnDocument::open(std::size_t capacity, DrawingWatch* watch) {
  const CanvasScaling scaling{factor_, factor_, cx_, cy_};
  out_.reserve(capacity);
  append_opening(out_, scaling.bounds(canvas_));
  watch_ = watch;
  path_data_ = std::make_unique<PathData>(out_, scaling, watch);
  canvas_.paths.send_to(path_data_.get());
  texts_ = std::make_unique<Texts>(canvas_.system().large_blocks, watch);
  canvas_.texts.send_to(texts_.get());
}

std::string DrawnDocument::finish() {
  canvas_.paths.send_to(nullptr);
  canvas_.texts.send_to(nullptr);
  if (path_data_ != nullptr) {
    path_data_->flush();
    if (watch_ != nullptr) watch_->path_end(path_data_->written());
  }
  const CanvasScaling scaling{factor_, factor_, cx_, cy_};
  out_ += "\"/>";
  // The text elements are gathered as the path data was, each whole in the buffer unless its
  // text is too long for it.
  constexpr std::size_t kStage = 32768;
  const std::unique_ptr<char[]> stage(new char[kStage]);
  char* at = stage.get();
  const auto flush = [&] {
    out_.append(stage.get(), static_cast<std::size_t>(at - stage.get()));
    at = stage.get();
  };
  // The canvas's own items, drawn before the document was opened (none, as it is drawn), and
  // then those drawn since.
  const auto write = [&](const TextItem& item) {
    const TextItem scaled = scaling.item(item);
    const std::size_t room = kTextTagCapacity + 5 * scaled.text.size() + kTextEnd.size();
    if (room > kStage) {
      flush();
      append_render(out_, scaled);
      return;
    }
    if (static_cast<std::size_t>(stage.get() + kStage - at) < room) flush();
    at = write_start_tag(at, scaled);
    at = write_escaped(at, scaled.text);
    at = write_text(at, kTextEnd);
  };
  canvas_.texts.consume(write);
  if (texts_ != nullptr) texts_->consume(write);
  flush();
  out_ += "</svg>";
  return std::move(out_);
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
  const CanvasScaling scaling{sx, sy, cx, cy};
  const Bounds bounds = scaling.bounds(svg);
  Svg result(svg.system());
  result.min_x = bounds.min_x;
  result.max_x = bounds.max_x;
  result.min_y = bounds.min_y;
  result.max_y = bounds.max_y;
  svg.paths.for_each([&](const auto& instruction) {
    result.paths.push_back(PathInstruction(scaling.instruction(instruction)));
  });
  for (const TextItem& item : svg.texts) result.texts.push_back(scaling.item(item));
  return result;
}

Svg scaled(const Svg& svg, double factor, double cx, double cy) {
  return scaled_independent(svg, factor, factor, cx, cy);
}

}  // namespace quillmap::diagram

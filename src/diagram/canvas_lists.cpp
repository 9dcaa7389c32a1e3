#include "diagram/canvas_lists.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <concepts>
#include <cstring>
#include <limits>
#include <new>

#include "platform.hpp"

namespace quillmap::diagram {

namespace {

using geometry::PathInstruction;

// ---- blocks ---------------------------------------------------------------------------------

// A drawing of a few states fits the first block; each small block is four times the one
// before, and from kLargeBlockBytes on every block is one 2 MiB page of its own from the
// system, which goes back to the system the moment it is released.
constexpr std::size_t kFirstBlockBytes = std::size_t{4} << 10;
constexpr std::size_t kLastSmallBlockBytes = std::size_t{256} << 10;
constexpr std::size_t kLargeBlockBytes = std::size_t{2} << 20;

ByteBlocks::Block new_block(std::size_t capacity) {
  if (capacity >= kLargeBlockBytes) {
    void* mapped = platform::map_block(capacity, kLargeBlockBytes);
    if (mapped != nullptr) return {static_cast<std::byte*>(mapped), 0, capacity, true};
  }
  return {new std::byte[capacity], 0, capacity, false};
}

void free_block(ByteBlocks::Block& block) {
  if (block.bytes == nullptr) return;
  if (block.mapped) {
    platform::release_block(block.bytes, block.capacity, kLargeBlockBytes);
  } else {
    delete[] block.bytes;
  }
  block = {};
}

std::size_t next_capacity(std::size_t blocks_so_far) {
  std::size_t capacity = kFirstBlockBytes;
  for (std::size_t i = 0; i < blocks_so_far && capacity <= kLastSmallBlockBytes; ++i) {
    capacity *= 4;
  }
  return capacity > kLastSmallBlockBytes ? kLargeBlockBytes : capacity;
}

// ---- numbers --------------------------------------------------------------------------------

// How a number is stored, two bits of a record's mask.
enum NumberCode : unsigned {
  kZero = 0,    // positive zero, no bytes
  kWhole = 1,   // a whole number below 2^27 in magnitude, zigzag-encoded in 1 to 4 bytes
  kFloat = 2,   // four bytes of a float that converts back to exactly this double
  kDouble = 3,  // all eight bytes
};

constexpr double kWholeLimit = 134217728.0;  // 2^27: four 7-bit groups

unsigned code_of(double value) {
  if (std::bit_cast<std::uint64_t>(value) == 0) return kZero;
  if (value > -kWholeLimit && value < kWholeLimit) {
    const auto whole = static_cast<std::int32_t>(value);
    // -0.0 passes the comparison but would come back as +0.0.
    if (static_cast<double>(whole) == value && whole != 0) return kWhole;
  }
  if (std::fabs(value) <= static_cast<double>(std::numeric_limits<float>::max())) {
    const auto narrow = static_cast<float>(value);
    if (std::bit_cast<std::uint64_t>(static_cast<double>(narrow)) ==
        std::bit_cast<std::uint64_t>(value)) {
      return kFloat;
    }
  }
  return kDouble;
}

std::byte* put_varint(std::byte* out, std::uint64_t value) {
  while (value >= 0x80) {
    *out++ = static_cast<std::byte>((value & 0x7f) | 0x80);
    value >>= 7;
  }
  *out++ = static_cast<std::byte>(value);
  return out;
}

std::uint64_t get_varint(const std::byte*& in) {
  std::uint64_t value = 0;
  unsigned shift = 0;
  for (;;) {
    const auto byte = static_cast<std::uint64_t>(*in++);
    value |= (byte & 0x7f) << shift;
    if ((byte & 0x80) == 0) return value;
    shift += 7;
  }
}

std::uint64_t zigzag(std::int64_t value) {
  return (static_cast<std::uint64_t>(value) << 1) ^ static_cast<std::uint64_t>(value >> 63);
}

std::int64_t unzigzag(std::uint64_t value) {
  return static_cast<std::int64_t>(value >> 1) ^ -static_cast<std::int64_t>(value & 1);
}

std::byte* put_number(std::byte* out, double value, unsigned code) {
  switch (code) {
    case kZero:
      return out;
    case kWhole:
      return put_varint(out, zigzag(static_cast<std::int64_t>(value)));
    case kFloat: {
      const auto narrow = static_cast<float>(value);
      std::memcpy(out, &narrow, sizeof narrow);
      return out + sizeof narrow;
    }
    default:
      std::memcpy(out, &value, sizeof value);
      return out + sizeof value;
  }
}

double get_number(const std::byte*& in, unsigned code) {
  switch (code) {
    case kZero:
      return 0.0;
    case kWhole:
      return static_cast<double>(unzigzag(get_varint(in)));
    case kFloat: {
      float narrow;
      std::memcpy(&narrow, in, sizeof narrow);
      in += sizeof narrow;
      return static_cast<double>(narrow);
    }
    default: {
      double value;
      std::memcpy(&value, in, sizeof value);
      in += sizeof value;
      return value;
    }
  }
}

// The mask of `count` numbers (two bits each, the first number in the lowest bits), then the
// numbers themselves.
template <std::size_t count>
std::byte* put_numbers(std::byte* out, const double (&numbers)[count]) {
  constexpr std::size_t kMaskBytes = (2 * count + 7) / 8;
  std::byte* mask = out;
  out += kMaskBytes;
  unsigned bits[kMaskBytes] = {};
  for (std::size_t i = 0; i < count; ++i) {
    const unsigned code = code_of(numbers[i]);
    bits[i / 4] |= code << (2 * (i % 4));
    out = put_number(out, numbers[i], code);
  }
  for (std::size_t i = 0; i < kMaskBytes; ++i) mask[i] = static_cast<std::byte>(bits[i]);
  return out;
}

template <std::size_t count>
void get_numbers(const std::byte*& in, double (&numbers)[count]) {
  constexpr std::size_t kMaskBytes = (2 * count + 7) / 8;
  const std::byte* mask = in;
  in += kMaskBytes;
  for (std::size_t i = 0; i < count; ++i) {
    const unsigned code = (static_cast<unsigned>(mask[i / 4]) >> (2 * (i % 4))) & 3u;
    numbers[i] = get_number(in, code);
  }
}

// ---- instructions ---------------------------------------------------------------------------

// The first byte of an instruction: its variant's index, and an arc's two flags above it.
constexpr unsigned kLargeArcBit = 1u << 5;
constexpr unsigned kSweepBit = 1u << 6;
constexpr unsigned kIndexMask = 0x1f;

struct InstructionWriter {
  std::byte* out;

  std::byte* tagged(unsigned tag) const {
    *out = static_cast<std::byte>(tag);
    return out + 1;
  }
  template <class Absolute>
  static constexpr unsigned index_of() {
    return static_cast<unsigned>(PathInstruction(std::in_place_type<Absolute>).index());
  }

  template <class Point2>
  requires std::same_as<Point2, geometry::MoveTo> || std::same_as<Point2, geometry::MoveBy> ||
      std::same_as<Point2, geometry::LineTo> || std::same_as<Point2, geometry::LineBy> ||
      std::same_as<Point2, geometry::SmoothQuadraticTo> ||
      std::same_as<Point2, geometry::SmoothQuadraticBy>
          std::byte* operator()(const Point2& i) const {
    return put_numbers(tagged(index_of<Point2>()), {i.x, i.y});
  }
  std::byte* operator()(const geometry::VerticalTo& i) const {
    return put_numbers(tagged(index_of<geometry::VerticalTo>()), {i.y});
  }
  std::byte* operator()(const geometry::VerticalBy& i) const {
    return put_numbers(tagged(index_of<geometry::VerticalBy>()), {i.y});
  }
  std::byte* operator()(const geometry::HorizontalTo& i) const {
    return put_numbers(tagged(index_of<geometry::HorizontalTo>()), {i.x});
  }
  std::byte* operator()(const geometry::HorizontalBy& i) const {
    return put_numbers(tagged(index_of<geometry::HorizontalBy>()), {i.x});
  }
  std::byte* operator()(const geometry::CubicTo& i) const {
    return put_numbers(tagged(index_of<geometry::CubicTo>()), {i.x1, i.y1, i.x2, i.y2, i.x, i.y});
  }
  std::byte* operator()(const geometry::CubicBy& i) const {
    return put_numbers(tagged(index_of<geometry::CubicBy>()), {i.x1, i.y1, i.x2, i.y2, i.x, i.y});
  }
  std::byte* operator()(const geometry::SmoothCubicTo& i) const {
    return put_numbers(tagged(index_of<geometry::SmoothCubicTo>()), {i.x2, i.y2, i.x, i.y});
  }
  std::byte* operator()(const geometry::SmoothCubicBy& i) const {
    return put_numbers(tagged(index_of<geometry::SmoothCubicBy>()), {i.x2, i.y2, i.x, i.y});
  }
  std::byte* operator()(const geometry::QuadraticTo& i) const {
    return put_numbers(tagged(index_of<geometry::QuadraticTo>()), {i.x1, i.y1, i.x, i.y});
  }
  std::byte* operator()(const geometry::QuadraticBy& i) const {
    return put_numbers(tagged(index_of<geometry::QuadraticBy>()), {i.x1, i.y1, i.x, i.y});
  }
  template <class Arc>
  requires std::same_as<Arc, geometry::ArcTo> || std::same_as<Arc, geometry::ArcBy> std::byte*
  operator()(const Arc& i) const {
    const unsigned tag =
        index_of<Arc>() | (i.large_arc_flag ? kLargeArcBit : 0u) | (i.sweep_flag ? kSweepBit : 0u);
    return put_numbers(tagged(tag), {i.rx, i.ry, i.x_axis_rotation, i.x, i.y});
  }
  std::byte* operator()(const geometry::ClosePath&) const {
    return tagged(index_of<geometry::ClosePath>());
  }
};

template <class Point2>
PathInstruction point(const std::byte*& at) {
  double n[2];
  get_numbers(at, n);
  return Point2{n[0], n[1]};
}

template <class Single>
PathInstruction single(const std::byte*& at) {
  double n[1];
  get_numbers(at, n);
  return Single{n[0]};
}

template <class Cubic>
PathInstruction cubic(const std::byte*& at) {
  double n[6];
  get_numbers(at, n);
  return Cubic{n[0], n[1], n[2], n[3], n[4], n[5]};
}

template <class Four>
PathInstruction four(const std::byte*& at) {
  double n[4];
  get_numbers(at, n);
  return Four{n[0], n[1], n[2], n[3]};
}

template <class Arc>
PathInstruction arc(const std::byte*& at, unsigned tag) {
  double n[5];
  get_numbers(at, n);
  return Arc{n[0], n[1], n[2], (tag & kLargeArcBit) != 0, (tag & kSweepBit) != 0, n[3], n[4]};
}

// ---- text items -----------------------------------------------------------------------------

// The first byte of a text item: the index of its extra data, and for a rotation whose centre
// is the item's own anchor (as every rotated label's is) a bit that stands for the centre.
constexpr unsigned kExtraMask = 0x3;
constexpr unsigned kCentredBit = 1u << 2;

bool same_bits(double a, double b) {
  return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

}  // namespace

// ---- ByteBlocks -----------------------------------------------------------------------------

ByteBlocks::ByteBlocks(const ByteBlocks& other) {
  blocks_.reserve(other.blocks_.size());
  for (const Block& block : other.blocks_) {
    if (block.bytes == nullptr) {
      blocks_.push_back({});
      continue;
    }
    Block copy = new_block(block.capacity);
    std::memcpy(copy.bytes, block.bytes, block.used);
    copy.used = block.used;
    blocks_.push_back(copy);
  }
}

ByteBlocks& ByteBlocks::operator=(const ByteBlocks& other) {
  if (this != &other) *this = ByteBlocks(other);
  return *this;
}

ByteBlocks::ByteBlocks(ByteBlocks&& other) noexcept : blocks_(std::move(other.blocks_)) {
  other.blocks_.clear();
}

ByteBlocks& ByteBlocks::operator=(ByteBlocks&& other) noexcept {
  if (this != &other) {
    clear();
    blocks_ = std::move(other.blocks_);
    other.blocks_.clear();
  }
  return *this;
}

ByteBlocks::~ByteBlocks() {
  clear();
}

std::byte* ByteBlocks::room() {
  if (blocks_.empty() || blocks_.back().capacity - blocks_.back().used < kMostRecordBytes) {
    // Room in the list first, so that a block once had is never lost to a failed push_back.
    if (blocks_.size() == blocks_.capacity())
      blocks_.reserve(std::max<std::size_t>(8, 2 * blocks_.size()));
    blocks_.push_back(new_block(next_capacity(blocks_.size())));
  }
  return blocks_.back().bytes + blocks_.back().used;
}

void ByteBlocks::release(std::size_t index) {
  free_block(blocks_[index]);
}

void ByteBlocks::clear() {
  for (Block& block : blocks_) free_block(block);
  blocks_.clear();
}

// ---- PathList -------------------------------------------------------------------------------

PathInstruction InstructionDecoder::operator()(const std::byte*& at) const {
  const auto tag = static_cast<unsigned>(*at++);
  switch (tag & kIndexMask) {
    case 0:
      return point<geometry::MoveTo>(at);
    case 1:
      return point<geometry::MoveBy>(at);
    case 2:
      return point<geometry::LineTo>(at);
    case 3:
      return point<geometry::LineBy>(at);
    case 4:
      return single<geometry::VerticalTo>(at);
    case 5:
      return single<geometry::VerticalBy>(at);
    case 6:
      return single<geometry::HorizontalTo>(at);
    case 7:
      return single<geometry::HorizontalBy>(at);
    case 8:
      return cubic<geometry::CubicTo>(at);
    case 9:
      return cubic<geometry::CubicBy>(at);
    case 10:
      return four<geometry::SmoothCubicTo>(at);
    case 11:
      return four<geometry::SmoothCubicBy>(at);
    case 12:
      return four<geometry::QuadraticTo>(at);
    case 13:
      return four<geometry::QuadraticBy>(at);
    case 14:
      return point<geometry::SmoothQuadraticTo>(at);
    case 15:
      return point<geometry::SmoothQuadraticBy>(at);
    case 16:
      return arc<geometry::ArcTo>(at, tag);
    case 17:
      return arc<geometry::ArcBy>(at, tag);
    default:
      return geometry::ClosePath{};
  }
}

void PathList::push_back(const PathInstruction& instruction) {
  std::byte* const start = blocks_.room();
  blocks_.commit(std::visit(InstructionWriter{start}, instruction));
  last_ = instruction;
  ++size_;
}

PathInstruction PathList::operator[](std::size_t index) const {
  auto at = begin();
  for (std::size_t i = 0; i < index; ++i) ++at;
  return *at;
}

void PathList::clear() {
  blocks_.clear();
  size_ = 0;
  last_ = PathInstruction{};
}

// ---- TextList -------------------------------------------------------------------------------

TextItem TextItemDecoder::operator()(const std::byte*& at) {
  const auto tag = static_cast<unsigned>(*at++);
  TextItem item{};
  switch (tag & kExtraMask) {
    case 0:
    case 1:
    case 2: {
      double n[2];
      get_numbers(at, n);
      item.x = n[0];
      item.y = n[1];
      item.extra = (tag & kExtraMask) == 0   ? ExtraData{State{}}
                   : (tag & kExtraMask) == 1 ? ExtraData{FinalState{}}
                                             : ExtraData{SelfArrow{}};
      break;
    }
    default:
      if ((tag & kCentredBit) != 0) {
        double n[3];
        get_numbers(at, n);
        item.x = n[0];
        item.y = n[1];
        item.extra = Rotate{n[2], n[0], n[1]};
      } else {
        double n[5];
        get_numbers(at, n);
        item.x = n[0];
        item.y = n[1];
        item.extra = Rotate{n[2], n[3], n[4]};
      }
      break;
  }
  previous_text += static_cast<std::uintptr_t>(unzigzag(get_varint(at)));
  const auto length = static_cast<std::size_t>(get_varint(at));
  item.text = std::string_view(reinterpret_cast<const char*>(previous_text), length);
  return item;
}

void TextList::push_back(const TextItem& item) {
  std::byte* out = blocks_.room();
  const auto extra = static_cast<unsigned>(item.extra.index());
  if (const Rotate* r = std::get_if<Rotate>(&item.extra)) {
    if (same_bits(r->cx, item.x) && same_bits(r->cy, item.y)) {
      *out++ = static_cast<std::byte>(extra | kCentredBit);
      out = put_numbers(out, {item.x, item.y, r->angle});
    } else {
      *out++ = static_cast<std::byte>(extra);
      out = put_numbers(out, {item.x, item.y, r->angle, r->cx, r->cy});
    }
  } else {
    *out++ = static_cast<std::byte>(extra);
    out = put_numbers(out, {item.x, item.y});
  }
  const auto text = reinterpret_cast<std::uintptr_t>(item.text.data());
  const auto previous = reinterpret_cast<std::uintptr_t>(last_.text.data());
  out = put_varint(out, zigzag(static_cast<std::int64_t>(text - previous)));
  out = put_varint(out, item.text.size());
  blocks_.commit(out);
  last_ = item;
  ++size_;
  text_bytes_ += item.text.size();
}

TextItem TextList::operator[](std::size_t index) const {
  auto at = begin();
  for (std::size_t i = 0; i < index; ++i) ++at;
  return *at;
}

void TextList::clear() {
  blocks_.clear();
  size_ = 0;
  text_bytes_ = 0;
  last_ = TextItem{};
}

}  // namespace quillmap::diagram

#include "diagram/canvas_lists.hpp"

#include <algorithm>
#include <concepts>
#include <cstdlib>
#include <new>

#include "geometry/bit_cast.hpp"

namespace quillmap::diagram {

namespace {

using geometry::PathInstruction;
using packing::most_bytes;
using packing::put_numbers;

// ---- blocks ---------------------------------------------------------------------------------

// A drawing of a few states fits the first block, and each small block is four times the one
// before. Beyond them every block is one 2 MiB page of its own from the large-block source
// (the system, which takes it back the moment the block is released, where the library hands
// it in); small blocks come from calloc.
// Blocks start zeroed (see ByteBlocks).
constexpr std::size_t kFirstBlockBytes = std::size_t{4} << 10;
constexpr std::size_t kLastSmallBlockBytes = std::size_t{256} << 10;
constexpr std::size_t kLargeBlockBytes = std::size_t{2} << 20;

ByteBlocks::Block new_block(std::size_t capacity, const LargeBlockSource& source) {
  if (capacity >= kLargeBlockBytes && source.take != nullptr && source.give_back != nullptr) {
    void* taken = source.take(capacity, kLargeBlockBytes);
    if (taken != nullptr) return {static_cast<std::byte*>(taken), 0, capacity, source.give_back};
  }
  // calloc rather than a zeroed new: memory fresh from the system is zero already, and only
  // the pages the records reach are then touched.
  void* zeroed = std::calloc(capacity, 1);
  if (zeroed == nullptr) throw std::bad_alloc();
  return {static_cast<std::byte*>(zeroed), 0, capacity, nullptr};
}

void free_block(ByteBlocks::Block& block) {
  if (block.bytes == nullptr) return;
  if (block.give_back != nullptr) {
    block.give_back(block.bytes, block.capacity, kLargeBlockBytes);
  } else {
    std::free(block.bytes);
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

// ---- records --------------------------------------------------------------------------------

template <class Kind>
constexpr unsigned kind_index() {
  return static_cast<unsigned>(PathInstruction(std::in_place_type<Kind>).index());
}

template <class Kind>
concept TwoNumbers = std::same_as<Kind, geometry::MoveTo> || std::same_as<Kind, geometry::MoveBy> ||
    std::same_as<Kind, geometry::LineTo> || std::same_as<Kind, geometry::LineBy> ||
    std::same_as<Kind, geometry::SmoothQuadraticTo> ||
    std::same_as<Kind, geometry::SmoothQuadraticBy>;

std::byte* first_byte(std::byte* out, unsigned first) {
  *out = static_cast<std::byte>(first);
  return out + 1;
}

struct InstructionWriter {
  std::byte* out;

  template <TwoNumbers Kind>
  std::byte* operator()(const Kind& i) const {
    return put_numbers(first_byte(out, kind_index<Kind>()), {i.x, i.y});
  }
  std::byte* operator()(const geometry::VerticalTo& i) const {
    return put_numbers(first_byte(out, kind_index<geometry::VerticalTo>()), {i.y});
  }
  std::byte* operator()(const geometry::VerticalBy& i) const {
    return put_numbers(first_byte(out, kind_index<geometry::VerticalBy>()), {i.y});
  }
  std::byte* operator()(const geometry::HorizontalTo& i) const {
    return put_numbers(first_byte(out, kind_index<geometry::HorizontalTo>()), {i.x});
  }
  std::byte* operator()(const geometry::HorizontalBy& i) const {
    return put_numbers(first_byte(out, kind_index<geometry::HorizontalBy>()), {i.x});
  }
  template <class Kind>
  requires std::same_as<Kind, geometry::CubicTo> || std::same_as<Kind, geometry::CubicBy> std::byte*
  operator()(const Kind& i) const {
    return put_numbers(first_byte(out, kind_index<Kind>()), {i.x1, i.y1, i.x2, i.y2, i.x, i.y});
  }
  template <class Kind>
  requires std::same_as<Kind, geometry::SmoothCubicTo> ||
      std::same_as<Kind, geometry::SmoothCubicBy>
          std::byte* operator()(const Kind& i) const {
    return put_numbers(first_byte(out, kind_index<Kind>()), {i.x2, i.y2, i.x, i.y});
  }
  template <class Kind>
  requires std::same_as<Kind, geometry::QuadraticTo> || std::same_as<Kind, geometry::QuadraticBy>
      std::byte* operator()(const Kind& i) const {
    return put_numbers(first_byte(out, kind_index<Kind>()), {i.x1, i.y1, i.x, i.y});
  }
  template <class Kind>
  requires std::same_as<Kind, geometry::ArcTo> || std::same_as<Kind, geometry::ArcBy> std::byte*
  operator()(const Kind& i) const {
    const unsigned first = kind_index<Kind>() | (i.large_arc_flag ? records::kLargeArcBit : 0u) |
                           (i.sweep_flag ? records::kSweepBit : 0u);
    return put_numbers(first_byte(out, first), {i.rx, i.ry, i.x_axis_rotation, i.x, i.y});
  }
  std::byte* operator()(const geometry::ClosePath&) const {
    return first_byte(out, kind_index<geometry::ClosePath>());
  }
};

static_assert(1 + most_bytes(6) + packing::kWordBeyond <= ByteBlocks::kMostRecordBytes);
static_assert(1 + most_bytes(5) + 2 * packing::kMostVarintBytes <= ByteBlocks::kMostRecordBytes);

bool same_bits(double a, double b) {
  return geometry::bit_cast<std::uint64_t>(a) == geometry::bit_cast<std::uint64_t>(b);
}

}  // namespace

namespace records {

std::byte* put_instruction(std::byte* out, const PathInstruction& instruction) {
  return std::visit(InstructionWriter{out}, instruction);
}
std::byte* put_instruction(std::byte* out, const geometry::MoveTo& instruction) {
  return InstructionWriter{out}(instruction);
}
std::byte* put_instruction(std::byte* out, const geometry::LineBy& instruction) {
  return InstructionWriter{out}(instruction);
}
std::byte* put_instruction(std::byte* out, const geometry::CubicBy& instruction) {
  return InstructionWriter{out}(instruction);
}

std::byte* put_text_item(std::byte* out, const TextItem& item, std::uintptr_t previous_text) {
  const auto extra = static_cast<unsigned>(item.extra.index());
  if (const Rotate* r = std::get_if<Rotate>(&item.extra)) {
    if (same_bits(r->cx, item.x) && same_bits(r->cy, item.y)) {
      out = put_numbers(first_byte(out, extra | kCentredBit), {item.x, item.y, r->angle});
    } else {
      out = put_numbers(first_byte(out, extra), {item.x, item.y, r->angle, r->cx, r->cy});
    }
  } else {
    out = put_numbers(first_byte(out, extra), {item.x, item.y});
  }
  const auto text = reinterpret_cast<std::uintptr_t>(item.text.data());
  out = packing::put_varint(out, packing::zigzag(text - previous_text));
  return packing::put_varint(out, item.text.size());
}

}  // namespace records

// ---- ByteBlocks -----------------------------------------------------------------------------

ByteBlocks::ByteBlocks(const ByteBlocks& other) : large_blocks_(other.large_blocks_) {
  blocks_.reserve(other.blocks_.size());
  for (const Block& block : other.blocks_) {
    if (block.bytes == nullptr) {
      blocks_.push_back({});
      continue;
    }
    Block copy = new_block(block.capacity, large_blocks_);
    std::memcpy(copy.bytes, block.bytes, block.used);
    copy.used = block.used;
    blocks_.push_back(copy);
  }
}

ByteBlocks& ByteBlocks::operator=(const ByteBlocks& other) {
  if (this != &other) *this = ByteBlocks(other);
  return *this;
}

ByteBlocks::ByteBlocks(ByteBlocks&& other) noexcept
    : blocks_(std::move(other.blocks_)), large_blocks_(other.large_blocks_) {
  other.blocks_.clear();
}

ByteBlocks& ByteBlocks::operator=(ByteBlocks&& other) noexcept {
  if (this != &other) {
    clear();
    blocks_ = std::move(other.blocks_);
    other.blocks_.clear();
    large_blocks_ = other.large_blocks_;
  }
  return *this;
}

ByteBlocks::~ByteBlocks() {
  clear();
}

void ByteBlocks::add_block() {
  // Room in the list first, so that a block once had is never lost to a failed push_back.
  if (blocks_.size() == blocks_.capacity()) {
    blocks_.reserve(std::max<std::size_t>(8, 2 * blocks_.size()));
  }
  blocks_.push_back(new_block(next_capacity(blocks_.size()), large_blocks_));
}

void ByteBlocks::release(std::size_t index) {
  free_block(blocks_[index]);
}

void ByteBlocks::clear() {
  for (Block& block : blocks_) free_block(block);
  blocks_.clear();
}

// ---- the lists ------------------------------------------------------------------------------

PathInstruction PathList::operator[](std::size_t index) const {
  auto at = begin();
  for (std::size_t i = 0; i < index; ++i) ++at;
  return *at;
}

void PathList::clear() {
  blocks_.clear();
  size_ = 0;
  sent_ = 0;
}

void TextList::push_back(const TextItem& item) {
  if (sink_ != nullptr) {
    sink_->take(item);
    ++sent_;
    return;
  }
  blocks_.commit(records::put_text_item(blocks_.room(), item,
                                        reinterpret_cast<std::uintptr_t>(last_.text.data())));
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
  sent_ = 0;
  text_bytes_ = 0;
  last_ = TextItem{};
}

}  // namespace quillmap::diagram

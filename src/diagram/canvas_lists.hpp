// The canvas's two lists, the path instructions and the text items, held compactly.
//
// A large drawing holds millions of instructions and hundreds of thousands of text items until
// it is rendered, and the document they become takes only some thirty bytes an instruction. As
// values they take 56 bytes an instruction and 64 an item, so the canvas alone outweighed the
// document. Each list keeps its entries as a byte stream instead: an instruction is its variant
// (with an arc's two flags), two bits a number saying how the number is stored (zero, a whole
// number of one to four bytes, a float that holds it exactly, or all eight bytes) and then the
// numbers, which read back bit for bit. A text item is stored the same way, and its text as
// the distance from the previous item's text and its length: the texts are names and labels
// lying one after the other in the machine's records, so that distance is a byte or two.
//
// The stream lies in blocks that are never moved: a few small ones first, so a small drawing
// stays small, then blocks of 2 MiB straight from the system. `consume` reads a list from the
// front and gives each block back as soon as it has been read, so while the document is written
// the canvas shrinks as the document grows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string_view>
#include <variant>
#include <vector>

#include "geometry/path_instruction.hpp"

namespace quillmap::diagram {

// The attribute a text element carries besides its position.
struct State {};       // class="state"
struct FinalState {};  // class="state final"
struct SelfArrow {};   // class="self-arrow"
// transform="rotate(...)"; angle in degrees, turned about (cx, cy).
struct Rotate {
  double angle, cx, cy;
};
using ExtraData = std::variant<State, FinalState, SelfArrow, Rotate>;

struct TextItem {
  // Borrowed: names and labels belong to the parsed machine, which outlives the canvas.
  std::string_view text;
  double x;
  double y;
  ExtraData extra;
};

// A growing byte stream in blocks that stay where they are. Every record is written whole
// into one block.
class ByteBlocks {
 public:
  // The most bytes one record may take.
  static constexpr std::size_t kMostRecordBytes = 64;

  struct Block {
    std::byte* bytes = nullptr;
    std::size_t used = 0;
    std::size_t capacity = 0;
    bool mapped = false;  // from the system directly, not from operator new
  };

  ByteBlocks() = default;
  ByteBlocks(const ByteBlocks& other);
  ByteBlocks& operator=(const ByteBlocks& other);
  ByteBlocks(ByteBlocks&& other) noexcept;
  ByteBlocks& operator=(ByteBlocks&& other) noexcept;
  ~ByteBlocks();

  // Room for one record at the end of the stream; `commit` then says where it ended.
  std::byte* room();
  void commit(const std::byte* end) {
    blocks_.back().used = static_cast<std::size_t>(end - blocks_.back().bytes);
  }

  const std::vector<Block>& blocks() const { return blocks_; }
  // Gives block `index` back; its bytes are gone and it reads as empty.
  void release(std::size_t index);
  void clear();

 private:
  std::vector<Block> blocks_;
};

// Reads the records of a list from the front of its blocks. `Decoder` turns the bytes at a
// position into the next value and moves the position past them; it may keep what it needs
// from one record to the next.
template <class Value, class Decoder>
class RecordIterator {
 public:
  using iterator_category = std::forward_iterator_tag;
  using value_type = Value;
  using difference_type = std::ptrdiff_t;
  using pointer = const Value*;
  using reference = const Value&;

  RecordIterator() = default;
  RecordIterator(const ByteBlocks::Block* block, const ByteBlocks::Block* end)
      : block_(block), end_(end) {
    settle();
  }

  const Value& operator*() const { return value_; }
  const Value* operator->() const { return &value_; }
  RecordIterator& operator++() {
    at_ = next_;
    settle();
    return *this;
  }
  RecordIterator operator++(int) {
    RecordIterator before = *this;
    ++*this;
    return before;
  }
  bool operator==(const RecordIterator& other) const { return at_ == other.at_; }

 private:
  // Decodes the record at at_, moving on to the next block that holds one when this block
  // is done; at the end of the last block at_ becomes nullptr, which is end().
  void settle() {
    while (block_ != end_) {
      if (at_ == nullptr) at_ = block_->bytes;
      if (at_ != nullptr && at_ < block_->bytes + block_->used) {
        next_ = at_;
        value_ = decoder_(next_);
        return;
      }
      ++block_;
      at_ = nullptr;
    }
    at_ = nullptr;
  }

  const ByteBlocks::Block* block_ = nullptr;
  const ByteBlocks::Block* end_ = nullptr;
  const std::byte* at_ = nullptr;
  const std::byte* next_ = nullptr;
  Value value_{};
  Decoder decoder_{};
};

struct InstructionDecoder {
  geometry::PathInstruction operator()(const std::byte*& at) const;
};

struct TextItemDecoder {
  std::uintptr_t previous_text = 0;
  TextItem operator()(const std::byte*& at);
};

// The path instructions of a canvas, in drawing order.
class PathList {
 public:
  using value_type = geometry::PathInstruction;
  using const_iterator = RecordIterator<geometry::PathInstruction, InstructionDecoder>;

  void push_back(const geometry::PathInstruction& instruction);

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  const_iterator begin() const {
    return {blocks_.blocks().data(), blocks_.blocks().data() + blocks_.blocks().size()};
  }
  const_iterator end() const { return {}; }
  // Walks from the front: for looking at a drawing, not for going through one.
  geometry::PathInstruction operator[](std::size_t index) const;
  const geometry::PathInstruction& back() const { return last_; }

  // Hands every instruction to `visit` in order and gives back each block once it has been
  // read; the list is empty afterwards.
  template <class Visit>
  void consume(Visit&& visit) {
    const InstructionDecoder decoder;
    for (std::size_t i = 0; i < blocks_.blocks().size(); ++i) {
      const ByteBlocks::Block& block = blocks_.blocks()[i];
      const std::byte* at = block.bytes;
      const std::byte* const end = block.bytes + block.used;
      while (at < end) visit(decoder(at));
      blocks_.release(i);
    }
    clear();
  }
  void clear();

 private:
  ByteBlocks blocks_;
  std::size_t size_ = 0;
  geometry::PathInstruction last_{};
};

// The text items of a canvas, in drawing order.
class TextList {
 public:
  using value_type = TextItem;
  using const_iterator = RecordIterator<TextItem, TextItemDecoder>;

  void push_back(const TextItem& item);

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  // The bytes of all the texts together, before escaping.
  std::size_t text_bytes() const { return text_bytes_; }
  const_iterator begin() const {
    return {blocks_.blocks().data(), blocks_.blocks().data() + blocks_.blocks().size()};
  }
  const_iterator end() const { return {}; }
  // Walks from the front: for looking at a drawing, not for going through one.
  TextItem operator[](std::size_t index) const;
  const TextItem& back() const { return last_; }

  // Hands every item to `visit` in order and gives back each block once it has been read;
  // the list is empty afterwards.
  template <class Visit>
  void consume(Visit&& visit) {
    TextItemDecoder decoder;
    for (std::size_t i = 0; i < blocks_.blocks().size(); ++i) {
      const ByteBlocks::Block& block = blocks_.blocks()[i];
      const std::byte* at = block.bytes;
      const std::byte* const end = block.bytes + block.used;
      while (at < end) visit(decoder(at));
      blocks_.release(i);
    }
    clear();
  }
  void clear();

 private:
  ByteBlocks blocks_;
  std::size_t size_ = 0;
  std::size_t text_bytes_ = 0;
  TextItem last_{};
};

}  // namespace quillmap::diagram

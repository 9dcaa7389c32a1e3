// The canvas's two lists, the path instructions and the text items, held compactly.
//
// A large drawing holds millions of instructions and hundreds of thousands of text items until
// it is rendered, and the document they become takes only some thirty bytes an instruction. As
// values they take 56 bytes an instruction and 64 an item, so the canvas alone outweighed the
// document. Each list keeps its entries as a byte stream instead: an instruction is its kind
// (with an arc's two flags) and its numbers, each in the fewest bytes that give it back bit for
// bit (packed_numbers.hpp). A text item is stored the same way, and its text as the distance
// from the previous item's text and its length: the texts are names and labels lying one
// after the other in the machine's records, so that distance takes a byte or two.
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
#include <type_traits>
#include <variant>
#include <vector>

#include "diagram/packed_numbers.hpp"
#include "diagram/system.hpp"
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
// into one block, and every block has room behind its last record for the word that numbers
// are read with; what a block holds beyond its records is zero or written. Its large blocks
// come from the source it was made with (system.hpp), which a copy or a move takes along;
// each block goes back where it came from.
class ByteBlocks {
 public:
  // The most bytes one record may take, the word behind it included.
  static constexpr std::size_t kMostRecordBytes = 72;

  struct Block {
    std::byte* bytes = nullptr;
    std::size_t used = 0;
    std::size_t capacity = 0;
    // Where a block from a large-block source goes back; null for one from calloc.
    void (*give_back)(void* block, std::size_t size, std::size_t alignment) = nullptr;
  };

  // Large blocks from operator new.
  ByteBlocks() = default;
  explicit ByteBlocks(LargeBlockSource large_blocks) : large_blocks_(large_blocks) {}
  ByteBlocks(const ByteBlocks& other);
  ByteBlocks& operator=(const ByteBlocks& other);
  ByteBlocks(ByteBlocks&& other) noexcept;
  ByteBlocks& operator=(ByteBlocks&& other) noexcept;
  ~ByteBlocks();

  // Room for one record at the end of the stream; `commit` then says where it ended.
  std::byte* room() {
    if (blocks_.empty() || blocks_.back().capacity - blocks_.back().used < kMostRecordBytes) {
      add_block();
    }
    return blocks_.back().bytes + blocks_.back().used;
  }
  void commit(const std::byte* end) {
    blocks_.back().used = static_cast<std::size_t>(end - blocks_.back().bytes);
  }

  const std::vector<Block>& blocks() const { return blocks_; }
  // The bytes the records take, all blocks together.
  std::size_t used_bytes() const {
    std::size_t used = 0;
    for (const Block& block : blocks_) used += block.used;
    return used;
  }
  // Gives block `index` back; it reads as empty from then on.
  void release(std::size_t index);
  void clear();
  // Hands the start of every record to `read`, which gives back where the next one starts, in
  // order, giving each block back once it has been read; the stream is empty afterwards.
  template <class Read>
  void consume(Read&& read) {
    for (std::size_t i = 0; i < blocks_.size(); ++i) {
      const std::byte* at = blocks_[i].bytes;
      const std::byte* const end = at + blocks_[i].used;
      while (at < end) at = read(at);
      release(i);
    }
    clear();
  }

 private:
  void add_block();

  std::vector<Block> blocks_;
  LargeBlockSource large_blocks_;
};

// ---- records ------------------------------------------------------------------------------

namespace records {

// The first byte of an instruction: its kind's index in PathInstruction, and an arc's two
// flags above it.
inline constexpr unsigned kLargeArcBit = 1u << 5;
inline constexpr unsigned kSweepBit = 1u << 6;
inline constexpr unsigned kKindMask = 0x1f;

// Writes one instruction at `out` and returns its end.
std::byte* put_instruction(std::byte* out, const geometry::PathInstruction& instruction);
std::byte* put_instruction(std::byte* out, const geometry::MoveTo& instruction);
std::byte* put_instruction(std::byte* out, const geometry::LineBy& instruction);
std::byte* put_instruction(std::byte* out, const geometry::CubicBy& instruction);

template <class Kind>
inline Kind two(const std::byte*& at) {
  double n[2];
  packing::get_numbers(at, n);
  return Kind{n[0], n[1]};
}
template <class Kind>
inline Kind one(const std::byte*& at) {
  double n[1];
  packing::get_numbers(at, n);
  return Kind{n[0]};
}
template <class Kind>
inline Kind four(const std::byte*& at) {
  double n[4];
  packing::get_numbers(at, n);
  return Kind{n[0], n[1], n[2], n[3]};
}
template <class Kind>
inline Kind six(const std::byte*& at) {
  double n[6];
  packing::get_numbers(at, n);
  return Kind{n[0], n[1], n[2], n[3], n[4], n[5]};
}
template <class Kind>
inline Kind arc(const std::byte*& at, unsigned first) {
  double n[5];
  packing::get_numbers(at, n);
  return Kind{n[0], n[1], n[2], (first & kLargeArcBit) != 0, (first & kSweepBit) != 0, n[3], n[4]};
}

// The writer stores an instruction's place in PathInstruction as its record's kind; the cases
// below name those places by number, so the order of the variant may not change under them.
template <std::size_t Place, class Kind>
inline constexpr bool kind_at =
    std::is_same_v<std::variant_alternative_t<Place, geometry::PathInstruction>, Kind>;
static_assert(kind_at<0, geometry::MoveTo> && kind_at<1, geometry::MoveBy> &&
              kind_at<2, geometry::LineTo> && kind_at<3, geometry::LineBy> &&
              kind_at<4, geometry::VerticalTo> && kind_at<5, geometry::VerticalBy> &&
              kind_at<6, geometry::HorizontalTo> && kind_at<7, geometry::HorizontalBy> &&
              kind_at<8, geometry::CubicTo> && kind_at<9, geometry::CubicBy> &&
              kind_at<10, geometry::SmoothCubicTo> && kind_at<11, geometry::SmoothCubicBy> &&
              kind_at<12, geometry::QuadraticTo> && kind_at<13, geometry::QuadraticBy> &&
              kind_at<14, geometry::SmoothQuadraticTo> &&
              kind_at<15, geometry::SmoothQuadraticBy> && kind_at<16, geometry::ArcTo> &&
              kind_at<17, geometry::ArcBy> && kind_at<18, geometry::ClosePath>);
static_assert(std::variant_size_v<geometry::PathInstruction> == 19 && 18 <= kKindMask,
              "every kind but the last has its case; the last is the default");

// Reads the instruction at `at`, hands it to `visit` as its own kind (not as a variant) and
// returns where the next record starts.
template <class Visit>
inline const std::byte* visit_instruction(const std::byte* at, Visit& visit) {
  namespace g = geometry;
  const auto first = static_cast<unsigned>(*at++);
  switch (first & kKindMask) {
    case 0:
      visit(two<g::MoveTo>(at));
      break;
    case 1:
      visit(two<g::MoveBy>(at));
      break;
    case 2:
      visit(two<g::LineTo>(at));
      break;
    case 3:
      visit(two<g::LineBy>(at));
      break;
    case 4:
      visit(one<g::VerticalTo>(at));
      break;
    case 5:
      visit(one<g::VerticalBy>(at));
      break;
    case 6:
      visit(one<g::HorizontalTo>(at));
      break;
    case 7:
      visit(one<g::HorizontalBy>(at));
      break;
    case 8:
      visit(six<g::CubicTo>(at));
      break;
    case 9:
      visit(six<g::CubicBy>(at));
      break;
    case 10:
      visit(four<g::SmoothCubicTo>(at));
      break;
    case 11:
      visit(four<g::SmoothCubicBy>(at));
      break;
    case 12:
      visit(four<g::QuadraticTo>(at));
      break;
    case 13:
      visit(four<g::QuadraticBy>(at));
      break;
    case 14:
      visit(two<g::SmoothQuadraticTo>(at));
      break;
    case 15:
      visit(two<g::SmoothQuadraticBy>(at));
      break;
    case 16:
      visit(arc<g::ArcTo>(at, first));
      break;
    case 17:
      visit(arc<g::ArcBy>(at, first));
      break;
    default:
      visit(g::ClosePath{});
      break;
  }
  return at;
}

// The first byte of a text item: the index of its extra data, and for a rotation about the
// item's own anchor (as every rotated label's is) a bit that stands for the centre.
inline constexpr unsigned kExtraMask = 0x3;
inline constexpr unsigned kCentredBit = 1u << 2;

// Writes one text item at `out` and returns its end; `previous_text` is where the text of the
// item before it starts (0 for the first).
std::byte* put_text_item(std::byte* out, const TextItem& item, std::uintptr_t previous_text);

// Reads the text item at `at` into `item` and returns where the next record starts;
// `previous_text` is updated to this item's text.
inline const std::byte* get_text_item(const std::byte* at, std::uintptr_t& previous_text,
                                      TextItem& item) {
  const auto first = static_cast<unsigned>(*at++);
  const unsigned extra = first & kExtraMask;
  if (extra != 3) {
    double n[2];
    packing::get_numbers(at, n);
    item.x = n[0];
    item.y = n[1];
    item.extra = extra == 0   ? ExtraData{State{}}
                 : extra == 1 ? ExtraData{FinalState{}}
                              : ExtraData{SelfArrow{}};
  } else if ((first & kCentredBit) != 0) {
    double n[3];
    packing::get_numbers(at, n);
    item.x = n[0];
    item.y = n[1];
    item.extra = Rotate{n[2], n[0], n[1]};
  } else {
    double n[5];
    packing::get_numbers(at, n);
    item.x = n[0];
    item.y = n[1];
    item.extra = Rotate{n[2], n[3], n[4]};
  }
  previous_text += packing::unzigzag(packing::get_varint(at));
  const auto length = static_cast<std::size_t>(packing::get_varint(at));
  item.text = std::string_view(reinterpret_cast<const char*>(previous_text), length);
  return at;
}

}  // namespace records

// Reads the records of a list in order for iterators, one value at a time.
struct InstructionReader {
  const std::byte* operator()(const std::byte* at, geometry::PathInstruction& value) {
    auto assign = [&value](const auto& instruction) { value = instruction; };
    return records::visit_instruction(at, assign);
  }
};
struct TextItemReader {
  std::uintptr_t previous_text = 0;
  const std::byte* operator()(const std::byte* at, TextItem& value) {
    return records::get_text_item(at, previous_text, value);
  }
};

template <class Value, class Reader>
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
    if (block_ != end_) at_ = block_->bytes;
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
  // Reads the record at at_, moving on to the next block that holds one when this block is
  // done; past the last record at_ becomes nullptr, which is end().
  void settle() {
    while (block_ != end_) {
      if (at_ != nullptr && at_ < block_->bytes + block_->used) {
        next_ = reader_(at_, value_);
        return;
      }
      if (++block_ != end_) at_ = block_->bytes;
    }
    at_ = nullptr;
  }

  const ByteBlocks::Block* block_ = nullptr;
  const ByteBlocks::Block* end_ = nullptr;
  const std::byte* at_ = nullptr;
  const std::byte* next_ = nullptr;
  Value value_{};
  Reader reader_{};
};

// The runs of steps that depend on one number alone: an arrow head on its angle, the rest of
// a state's outline after its first move on whether the state is accepting, the rest of a
// self-loop after its first move on its side.
enum class RunKind : unsigned { ArrowHead = 1, StateOutline = 2, SelfLoop = 3 };

// Takes a list's instructions as they are drawn, in place of the list: for a document that is
// written while its canvas is drawn (DrawnDocument in document.hpp).
class PathSink {
 public:
  virtual void take(const geometry::PathInstruction& instruction) = 0;
  virtual void take(const geometry::MoveTo& instruction) = 0;
  virtual void take(const geometry::LineBy& instruction) = 0;
  virtual void take(const geometry::CubicBy& instruction) = 0;
  // A run of steps that depends on one number alone, such as an arrow head on its angle:
  // true when the sink has put the run in place already, and the steps are not drawn; false
  // when they are to be drawn now, up to end_run().
  virtual bool start_run(RunKind kind, double value) = 0;
  virtual void end_run() = 0;

 protected:
  ~PathSink() = default;
};

// The path instructions of a canvas, in drawing order.
class PathList {
 public:
  using value_type = geometry::PathInstruction;
  using const_iterator = RecordIterator<geometry::PathInstruction, InstructionReader>;

  // Large blocks from operator new, or from `large_blocks`.
  PathList() = default;
  explicit PathList(LargeBlockSource large_blocks) : blocks_(large_blocks) {}

  void push_back(const geometry::PathInstruction& instruction) { add(instruction); }
  // The steps drawn most often, written without going through the variant.
  void push_back(const geometry::MoveTo& instruction) { add(instruction); }
  void push_back(const geometry::LineBy& instruction) { add(instruction); }
  void push_back(const geometry::CubicBy& instruction) { add(instruction); }

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  // The instructions added since the list was last cleared, those kept and those sent to a sink
  // alike (a run a sink put in place counts none).
  std::size_t drawn() const { return size_ + sent_; }
  // What the instructions take in storage.
  std::size_t stored_bytes() const { return blocks_.used_bytes(); }
  const_iterator begin() const {
    return {blocks_.blocks().data(), blocks_.blocks().data() + blocks_.blocks().size()};
  }
  const_iterator end() const { return {}; }
  // Walks from the front: for looking at a drawing, not for going through one.
  geometry::PathInstruction operator[](std::size_t index) const;

  // Hands every instruction to `visit` in order, each as its own kind.
  template <class Visit>
  void for_each(Visit&& visit) const {
    for (const ByteBlocks::Block& block : blocks_.blocks()) {
      const std::byte* at = block.bytes;
      const std::byte* const end = block.bytes + block.used;
      while (at < end) at = records::visit_instruction(at, visit);
    }
  }
  // The same, giving back each block once it has been read; the list is empty afterwards.
  template <class Visit>
  void consume(Visit&& visit) {
    blocks_.consume([&](const std::byte* at) { return records::visit_instruction(at, visit); });
    clear();
  }
  void clear();

  // From now on every instruction added goes to `sink` instead of into the list, until this
  // is called again with nullptr. The list keeps what it held before.
  void send_to(PathSink* sink) { sink_ = sink; }

  // The steps of a run of `kind` that depend on `value` alone are drawn between these two,
  // unless start_run() is true: then the sink has the run's steps in place already. Without a
  // sink the steps are always drawn.
  bool start_run(RunKind kind, double value) {
    return sink_ != nullptr && sink_->start_run(kind, value);
  }
  void end_run() {
    if (sink_ != nullptr) sink_->end_run();
  }

 private:
  template <class Instruction>
  void add(const Instruction& instruction) {
    if (sink_ != nullptr) {
      sink_->take(instruction);
      ++sent_;
      return;
    }
    blocks_.commit(records::put_instruction(blocks_.room(), instruction));
    ++size_;
  }

  ByteBlocks blocks_;
  std::size_t size_ = 0;
  std::size_t sent_ = 0;
  PathSink* sink_ = nullptr;
};

// The text items of a canvas, in drawing order.
// Takes a list's text items as they are drawn, in place of the list (DrawnDocument in
// document.hpp).
class TextSink {
 public:
  virtual void take(const TextItem& item) = 0;

 protected:
  ~TextSink() = default;
};

class TextList {
 public:
  using value_type = TextItem;
  using const_iterator = RecordIterator<TextItem, TextItemReader>;

  // Large blocks from operator new, or from `large_blocks`.
  TextList() = default;
  explicit TextList(LargeBlockSource large_blocks) : blocks_(large_blocks) {}

  void push_back(const TextItem& item);
  // From now on every item added goes to `sink` instead of into the list, until this is
  // called again with nullptr. The list keeps what it held before.
  void send_to(TextSink* sink) { sink_ = sink; }

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  // The items added since the list was last cleared, those kept and those sent to a sink alike.
  std::size_t drawn() const { return size_ + sent_; }
  // The bytes of all the texts together, before escaping.
  std::size_t text_bytes() const { return text_bytes_; }
  // What the items take in storage (their texts stay in the machine).
  std::size_t stored_bytes() const { return blocks_.used_bytes(); }
  const_iterator begin() const {
    return {blocks_.blocks().data(), blocks_.blocks().data() + blocks_.blocks().size()};
  }
  const_iterator end() const { return {}; }
  // Walks from the front: for looking at a drawing, not for going through one.
  TextItem operator[](std::size_t index) const;
  const TextItem& back() const { return last_; }

  // Hands every item to `visit` in order.
  template <class Visit>
  void for_each(Visit&& visit) const {
    std::uintptr_t previous_text = 0;
    TextItem item{};
    for (const ByteBlocks::Block& block : blocks_.blocks()) {
      const std::byte* at = block.bytes;
      const std::byte* const end = block.bytes + block.used;
      while (at < end) {
        at = records::get_text_item(at, previous_text, item);
        visit(item);
      }
    }
  }
  // The same, giving back each block once it has been read; the list is empty afterwards.
  template <class Visit>
  void consume(Visit&& visit) {
    std::uintptr_t previous_text = 0;
    TextItem item{};
    for (std::size_t i = 0; i < blocks_.blocks().size(); ++i) {
      const ByteBlocks::Block& block = blocks_.blocks()[i];
      const std::byte* at = block.bytes;
      const std::byte* const end = block.bytes + block.used;
      while (at < end) {
        at = records::get_text_item(at, previous_text, item);
        visit(item);
      }
      blocks_.release(i);
    }
    clear();
  }
  void clear();

 private:
  ByteBlocks blocks_;
  std::size_t size_ = 0;
  std::size_t sent_ = 0;
  std::size_t text_bytes_ = 0;
  TextItem last_{};
  TextSink* sink_ = nullptr;
};

}  // namespace quillmap::diagram

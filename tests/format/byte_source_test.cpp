/*
 * Checks that reading a specification through a byte source gives the same text, names and error
 * positions however the bytes are cut into buffers, and that a failed read surfaces as a
 * specification error. File cases go through a real file or directory inside a scratch directory:
 * the bytes are written, the descriptor is closed, and the path is opened again for a FileSource
 * that read_specification drains. A source that hands out three bytes at a time and then fails
 * stands in for a device error at a chosen byte. The last test calls next() directly, without the
 * reader.
 */
#include "format/byte_source.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "format/machine_reader.hpp"
#include "platform/file_source.hpp"
#include "platform/output.hpp"
#include "platform/platform.hpp"
#include "support/spelled_machine.hpp"

namespace quillmap::format {
namespace {

// Flattens both outcomes into one string, so a table of cases can expect "ok" or an exact error
// text with a single comparison.
std::string error_text_of(const SpecificationResult& result) {
  if (const auto* error = std::get_if<SpecificationError>(&result)) return error->text();
  return "ok";
}

// Owns a fresh directory for one test; the destructor removes the whole tree, so files left in it
// need no cleanup of their own.
class TemporaryDirectory {
 public:
  TemporaryDirectory() {
    // mkdtemp overwrites the six X characters in place, so the pattern has to be a mutable string
    // rather than a literal.
    std::string pattern =
        (std::filesystem::temp_directory_path() / "quillmap-spec-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
  }
  ~TemporaryDirectory() { std::filesystem::remove_all(path_); }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Writing is closed before the file is opened again, so the source starts at offset zero on its
// own descriptor. The outcome is turned into text before that descriptor is closed.
std::string read_file(const TemporaryDirectory& directory, std::string_view contents) {
  const std::string path = (directory.path() / "machine.json").string();
  const platform::OpenResult created = platform::open_for_writing(path);
  EXPECT_EQ(created.error, 0);
  EXPECT_EQ(write_over_file(created.fd, contents), std::nullopt);
  platform::close_file(created.fd);
  const platform::OpenResult opened = platform::open_for_reading(path);
  platform::FileSource source(opened.fd);
  const std::string text = error_text_of(read_specification(source));
  platform::close_file(opened.fd);
  return text;
}

TEST(FileSource, PositionsRunAcrossBufferRefills) {
  TemporaryDirectory directory;
  struct Case {
    std::string contents;
    std::string_view expected;
  };
  const Case cases[] = {
      {"{\"start\":" + std::string(20000, ' ') + "5}",
       "invalid type: integer `5`, expected a string at line 1 column 20011"},
      // A string whose plain run is cut by the end of the first buffer.
      {"{\"start\":\"" + std::string(9000, 'a') + "\t\"}",
       "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 9011"},
      {"{" + std::string(10000, '\n') + "x", "key must be a string at line 10001 column 1"},
      {"{\"states\":[[\"" + std::string(8180, 'a') + "\xc3\xa9\"]], \"x\": \"\\ud800\"," +
           " \"accept\": [], \"start\": \"a\", \"transitions\": []}",
       "ok"},
  };
  for (const Case& c : cases) EXPECT_EQ(read_file(directory, c.contents), c.expected);
}

TEST(FileSource, KeepsNamesWholeAcrossBufferRefills) {
  TemporaryDirectory directory;
  std::string document = "{\"states\": [[";
  // Each name has six digits and, from the second on, takes ten bytes with its quotes and
  // separator, so the row comes to about 30000 bytes.
  for (int i = 0; i < 3000; ++i)
    document += (i ? ", \"" : "\"") + std::to_string(100000 + i) + "\"";
  document += "]], \"accept\": [], \"start\": \"a\", \"transitions\": []}";
  const std::string path = (directory.path() / "wide.json").string();
  const platform::OpenResult created = platform::open_for_writing(path);
  // The document must go out in this one call; a short count stops the test here instead of
  // showing up later as a parse error.
  ASSERT_EQ(platform::write_some(created.fd, document.data(), document.size()).count,
            document.size());
  platform::close_file(created.fd);

  const platform::OpenResult opened = platform::open_for_reading(path);
  platform::FileSource source(opened.fd);
  const SpecificationResult result = read_specification(source);
  platform::close_file(opened.fd);
  // Asserted before std::get below, which would throw if the result held an error.
  ASSERT_EQ(error_text_of(result), "ok");
  const testing::Row row = testing::spell(std::get<StateMachine>(result)).states.at(0);
  ASSERT_EQ(row.size(), 3000u);
  // The names are compared after the descriptor is closed, in order, so a name cut, merged or
  // dropped at a refill shows at its index.
  for (std::size_t i = 0; i < row.size(); ++i) ASSERT_EQ(row[i], std::to_string(100000 + i));
}

TEST(FileSource, ADirectoryOpensButFailsOnItsFirstRead) {
  TemporaryDirectory directory;
  const platform::OpenResult opened = platform::open_for_reading(directory.path().string());
  // Opening a directory for reading succeeds; it is the read that fails, so the error has to
  // arrive through the source.
  ASSERT_EQ(opened.error, 0);
  platform::FileSource source(opened.fd);
  const SpecificationResult result = read_specification(source);
  platform::close_file(opened.fd);
  const auto& error = std::get<SpecificationError>(result);
  EXPECT_EQ(error.message, "Is a directory (os error 21)");
  EXPECT_EQ(error.line, 0u);
  EXPECT_EQ(error.text(), "Is a directory (os error 21)");
}

// Serves its bytes in small pieces, then fails the next read.
class FailingSource final : public ByteSource {
 public:
  explicit FailingSource(std::string bytes) : bytes_(std::move(bytes)) {}

 protected:
  bool refill() override {
    // Failure comes only once all bytes have been handed out, so an empty string fails on the
    // first refill. The offset stays at the end, so a further refill would fail the same way.
    if (offset_ == bytes_.size()) {
      set_failure("Input/output error (os error 5)");
      return false;
    }
    // Twelve bytes go out as four pieces of three, and the fifth refill fails; two bytes go out as
    // one short piece.
    const std::size_t size = std::min<std::size_t>(3, bytes_.size() - offset_);
    // The buffer points into bytes_ itself, which is not changed after construction, so earlier
    // pieces stay valid while the source lives.
    set_buffer(bytes_.data() + offset_, bytes_.data() + offset_ + size);
    offset_ += size;
    return true;
  }

 private:
  std::string bytes_;
  std::size_t offset_ = 0;
};

TEST(ByteSource, AFailedReadEndsTheReadWithItsText) {
  struct Case {
    std::string_view before_failure;
    std::string_view expected;
  };
  // The position is that of the last byte delivered: the bracket ending the third case is byte 12,
  // hence column 12. Input that is empty or only whitespace has not begun a document, so its error
  // carries no position.
  const Case cases[] = {
      {"", "Input/output error (os error 5)"},
      {"  \n ", "Input/output error (os error 5)"},
      {"{\"states\": [", "Input/output error (os error 5) at line 1 column 12"},
      {"{\"x\": [[{\"a\": \"bc", "Input/output error (os error 5) at line 1 column 17"},
      {"{\"states\":[],\"accept\":[],\"start\":\"a\",\"transitions\":[{\"type\":\"arc\",\n\"from\":"
       " 12",
       "Input/output error (os error 5) at line 2 column 10"},
      // Still inside the document: the end test of the array form after its fourth
      // element, and a document that is neither an object nor an array being described.
      {"[[], [], \"a\", []", "Input/output error (os error 5) at line 1 column 16"},
      {"[[], [], \"a\", [] ,\n ", "Input/output error (os error 5) at line 2 column 1"},
      {"-0.1", "Input/output error (os error 5) at line 1 column 4"},
      {" nul", "Input/output error (os error 5) at line 1 column 4"},
      {"\"ab", "Input/output error (os error 5) at line 1 column 3"},
      // After the document only the end-of-input test is left, which places nothing.
      {"[[], [], \"a\", []]\n", "Input/output error (os error 5)"},
  };
  for (const Case& c : cases) {
    FailingSource source{std::string(c.before_failure)};
    EXPECT_EQ(error_text_of(read_specification(source)), c.expected) << c.before_failure;
  }
}

TEST(ByteSource, EndOfInputAndFailureStayPut) {
  FailingSource failing{"ab"};
  EXPECT_EQ(failing.next(), 'a');
  EXPECT_EQ(failing.next(), 'b');
  // Both bytes came from one refill, so the failure is not known until the next call asks for
  // more.
  EXPECT_FALSE(failing.failed());
  EXPECT_EQ(failing.next(), ByteSource::end_of_stream);
  EXPECT_EQ(failing.next(), ByteSource::end_of_stream);
  EXPECT_TRUE(failing.failed());
  EXPECT_EQ(failing.failure_text(), "Input/output error (os error 5)");

  MemorySource memory("\xff");
  // The byte 0xff must come back as 255, distinct from end_of_stream, or it would be taken for the
  // end of the input.
  EXPECT_EQ(memory.next(), 0xff);
  EXPECT_EQ(memory.next(), ByteSource::end_of_stream);
  EXPECT_EQ(memory.next(), ByteSource::end_of_stream);
  // Running out of memory bytes is a plain end: next() returns the same value as after a failure,
  // and only failed() tells the two apart.
  EXPECT_FALSE(memory.failed());
}

}  // namespace
}  // namespace quillmap::format

// A fresh folder per whole-process test, with the file helpers those tests share.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "support/process.hpp"

namespace quillmap::test {

// Gives tests built on it a directory under the system's temporary path, named from the process
// id, suite and test, so tests in processes running at once do not share files. SetUp clears what
// an earlier process with the same id may have left there, and TearDown deletes the folder with
// its contents.
class ScratchDirectory : public ::testing::Test {
 protected:
  void SetUp() override {
    directory_ = std::filesystem::temp_directory_path() /
                 ("quillmap-" + std::to_string(::getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->test_suite_name() + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(directory_);
    std::filesystem::create_directories(directory_);
  }
  void TearDown() override { std::filesystem::remove_all(directory_); }

  std::string path(const std::string& name) const { return (directory_ / name).string(); }

  std::string write_file(const std::string& name, std::string_view content) const {
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before its path is returned.
    std::ofstream(path(name), std::ios::binary) << content;
    return path(name);
  }

  // A missing file reads as an empty string, so a test that tells missing from empty must check
  // existence itself.
  static std::string read_file(const std::string& file) {
    std::error_code error;
    const auto size = std::filesystem::file_size(file, error);
    if (error) return {};
    std::string content(size, '\0');
    std::ifstream(file, std::ios::binary)
        .read(content.data(), static_cast<std::streamsize>(content.size()));
    return content;
  }

  static ProcessResult quillmap(std::vector<std::string> arguments,
                                OutputTarget stdout_target = OutputTarget::capture()) {
    // The environment stays empty, so the child inherits no variables from the test process.
    ProcessOptions options;
    options.arguments = std::move(arguments);
    options.stdout_target = std::move(stdout_target);
    return run_process(options);
  }

  std::filesystem::path directory_;
};

}  // namespace quillmap::test

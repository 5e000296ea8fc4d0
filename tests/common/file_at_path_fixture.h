#pragma once
// A fresh temporary folder with one file path in it, for tests that put odd things (a
// FIFO, a folder, a device) where the game expects a small file.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/engine/log.h"

namespace vt::test {

class FileAtPath : public ::testing::Test {
 protected:
  explicit FileAtPath(std::string name) : name_(std::move(name)) {}

  void SetUp() override {
    std::string tmpl = (std::filesystem::temp_directory_path() / "vt-file-XXXXXX").string();
    dir_ = mkdtemp(tmpl.data());
    path_ = (dir_ / name_).string();
    log::SetTerminal(false);
    log::ClearRecorded();
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  // A recorded log line holds `text` and names the path.
  bool Logged(std::string_view text) const {
    for (const std::string& line : log::Recorded())
      if (line.find(text) != std::string::npos && line.find(path_) != std::string::npos) return true;
    return false;
  }

  std::string name_;
  std::filesystem::path dir_;
  std::string path_;
};

}  // namespace vt::test

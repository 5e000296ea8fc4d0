/*
 * Supports the store tests with a directory that lives as long as one object, raw file access and
 * a filter over the recorded log. TempDir creates its folder on construction and removes the tree
 * on destruction, so paths built with its / operator are usable only while it is in scope. The
 * free functions keep no state of their own; PrefsLines reads whatever the log has recorded so
 * far.
 */
#pragma once
// A throw-away folder per test and a few file helpers for the store tests.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/engine/log.h"

namespace vt::testing {

class TempDir {
 public:
  TempDir() {
    // mkdtemp overwrites the X characters in place, so the template must be a writable string.
    std::string tmpl = (std::filesystem::temp_directory_path() / "vt-prefs-XXXXXX").string();
    path_ = mkdtemp(tmpl.data());
  }
  ~TempDir() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  std::string operator/(const std::string& name) const { return (path_ / name).string(); }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

inline std::vector<std::string> PrefsLines() {
  std::vector<std::string> out;
  for (auto& line : log::Recorded())
    if (line.rfind("prefs: ", 0) == 0) out.push_back(line);
  return out;
}

inline std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// Files in `dir` whose name starts with `prefix`, sorted.
inline std::vector<std::string> FilesStartingWith(const std::filesystem::path& dir, const std::string& prefix) {
  std::vector<std::string> out;
  for (auto& e : std::filesystem::directory_iterator(dir)) {
    std::string name = e.path().filename().string();
    if (name.rfind(prefix, 0) == 0) out.push_back(name);
  }
  // Directory iteration has no specified order, so sorting makes results comparable.
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace vt::testing

#pragma once
// A fresh folder tree per test and a PNG reader, for tests that write pictures.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include <stb_image.h>

#include "platform/engine/log.h"
#include "platform/engine/recorder.h"
#include "platform/engine/settings.h"
#include "platform/engine/ui.h"
#include "platform/prefs/prefs.h"
#include "platform/render/capture.h"
#include "platform/services/scripted_share.h"
#include "platform/services/system.h"
#include "tests/common/engine_test_util.h"

namespace vt::test {

struct Png {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;  // `channels` bytes a pixel: 3, or 4 with alpha
  explicit operator bool() const { return width > 0; }
};

inline Png ReadPng(const std::string& path, int channels = 3) {
  Png out;
  int n = 0;
  unsigned char* data = stbi_load(path.c_str(), &out.width, &out.height, &n, channels);
  if (!data) return {};
  out.rgb.assign(data, data + static_cast<size_t>(out.width) * out.height * channels);
  stbi_image_free(data);
  return out;
}

// A fresh temporary folder tree for the cache, state and pictures of one test.
class TempFolders : public ::testing::Test {
 protected:
  void SetUp() override {
    log::SetTerminal(false);
    log::ClearRecorded();
    TheRecorder().Clear();
    SetPrefs(MakeMemoryStore());
    SetSystem(std::make_unique<HeadlessSystem>());
    root_ = std::filesystem::temp_directory_path() /
            ("vt-share-" + std::to_string(::getpid()) + "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(root_);
    Folders f{.config = dir("config"), .data = dir("data"), .cache = dir("cache"), .state = dir("state")};
    SetFolders(f);
  }
  void TearDown() override {
    Engine::Get().UnloadScene();
    SetFolders({});
    std::filesystem::remove_all(root_);
  }
  std::string dir(const std::string& name) {
    auto p = root_ / name;
    std::filesystem::create_directories(p);
    return p.string();
  }
  std::filesystem::path root_;
};

}  // namespace vt::test

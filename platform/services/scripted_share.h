#pragma once
// The headless share sheet: records each share in TheRecorder().shares with the pixel size
// read from the PNG header of the file (0 x 0 and one "share: ..." log line when it cannot
// be read), then calls back at the next Poll with the scripted result and target "".
#include <string>
#include <vector>

#include "platform/services/share.h"

namespace vt {

class ScriptedShare : public ShareSheet {
 public:
  // The result name of later shares; "Shared" by default.
  void SetResult(std::string result) { result_ = std::move(result); }

  void Share(const ShareRequest& request, ShareCallback callback) override;
  void Poll(double gameTime) override;

  // Width and height from a PNG file's header; false when it is not a readable PNG.
  static bool ReadPngSize(const std::string& path, int& width, int& height);

 private:
  std::string result_ = "Shared";
  std::vector<std::pair<ShareCallback, std::string>> pending_;  // callback, result
};

}  // namespace vt

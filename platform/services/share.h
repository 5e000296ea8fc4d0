#pragma once
// The system share sheet: one file with a subject, a text and a URL. The sheet runs outside
// the game; its result arrives later through the callback, inside Poll(), which the frame
// driver calls once per frame on the main thread. The callback may come after the scene
// that asked is gone, so it must not capture anything that dies with the scene.
#include <functional>
#include <memory>
#include <string>

namespace vt {

struct ShareRequest {
  std::string file;  // a path; no file type is given with it
  std::string subject;
  std::string text;
  std::string url;
};

// `result` is the sheet's result name ("Shared", ...), `target` the app chosen, "" if unknown.
using ShareCallback = std::function<void(const std::string& result, const std::string& target)>;

class ShareSheet {
 public:
  virtual ~ShareSheet() = default;
  virtual void Share(const ShareRequest& request, ShareCallback callback) = 0;
  virtual void Poll(double gameTime) = 0;
};

// The process-wide share sheet. Until SetSharing is called it is a ScriptedShare.
ShareSheet& Sharing();
void SetSharing(std::unique_ptr<ShareSheet> sheet);

}  // namespace vt

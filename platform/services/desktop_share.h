#pragma once
// The desktop stand-in for the system share sheet: a small overlay of our own over the
// running scene with real targets. "COPY STORE LINK" puts the text and the URL on the
// clipboard, "OPEN PICTURE" opens the picture with the desktop's viewer, "SAVE TO
// PICTURES" copies it into the user's pictures folder. A choice reports "Shared" with its
// target ("clipboard", "viewer", "pictures"); closing the sheet, a target that fails, a
// reload under the sheet or a newer share report "NotShared". Shares are recorded in
// TheRecorder().shares like the headless sheet's; callbacks arrive only inside Poll.
#include <functional>
#include <string>
#include <vector>

#include "platform/engine/handle.h"
#include "platform/services/share.h"

namespace vt {

class GameObject;

class DesktopShare : public ShareSheet {
 public:
  enum class Choice { None, CopyLink, OpenPicture, SavePicture, Close };

  // What the targets do; the defaults are the desktop's (SDL's clipboard, System().OpenUrl
  // for the viewer, PicturesFolder()). Tests replace them.
  struct Targets {
    std::function<bool(const std::string& text)> copyText;
    std::function<void(const std::string& url)> openUrl;
    std::string picturesDir;
  };
  DesktopShare();
  explicit DesktopShare(Targets targets) : targets_(std::move(targets)) {}
  ~DesktopShare() override;

  void Share(const ShareRequest& request, ShareCallback callback) override;
  void Poll(double gameTime) override;

  // The sheet on screen, if any: its root object.
  GameObject* overlay() const { return root_.get(); }
  // What the sheet's buttons call; takes effect at the next Poll.
  void Choose(Choice c) { choice_ = c; }

  // XDG_PICTURES_DIR when set, else ~/Pictures.
  static std::string PicturesFolder();
  // Copies `file` into `folder` as Vortank-N.png with the first free N; "" on failure.
  static std::string SaveCopy(const std::string& file, const std::string& folder);

 private:
  void Open();
  void Finish(const std::string& result, const std::string& target);

  Targets targets_;
  bool pending_ = false;  // asked, sheet not built yet
  bool open_ = false;
  ShareRequest request_;
  ShareCallback callback_;
  Choice choice_ = Choice::None;
  Handle<GameObject> root_;
  struct Due {
    ShareCallback callback;
    std::string result, target;
  };
  std::vector<Due> due_;  // results wait for the next Poll
};

}  // namespace vt

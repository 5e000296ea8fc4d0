/*
 * Shows a share sheet in the running scene and carries out the chosen target on this machine.
 * Share stores the request, the next Poll builds the sheet, a button stores a choice, and a later
 * Poll acts on it. Every ending goes through Finish, which removes the sheet and queues the
 * result, so the callback runs one Poll after the sheet has ended. One request is held at a time.
 */
#include "platform/services/desktop_share.h"

#include <SDL2/SDL.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/recorder.h"
#include "platform/engine/strings.h"
#include "platform/services/scripted_share.h"
#include "platform/services/stand_in_look.h"
#include "platform/services/system.h"

namespace vt {

namespace {

class ShareSheetOverlay : public Component {
  VT_COMPONENT(ShareSheetOverlay)
 public:
  DesktopShare* sheet = nullptr;
  void Describe(Fields& f) override {
    // The choice is captured by value because the operation runs long after this call has
    // returned. Open refers to the same names in its rows.
    auto op = [&](const char* name, DesktopShare::Choice c) {
      f.Op(name, [this, c] {
        if (sheet) sheet->Choose(c);
      });
    };
    op("CopyLink", DesktopShare::Choice::CopyLink);
    op("OpenPicture", DesktopShare::Choice::OpenPicture);
    op("SavePicture", DesktopShare::Choice::SavePicture);
    op("Close", DesktopShare::Choice::Close);
  }
};


}  // namespace

// picturesDir is left empty, which SavePicture takes as a request for PicturesFolder().
DesktopShare::DesktopShare() {
  targets_.copyText = [](const std::string& text) {
    if (SDL_SetClipboardText(text.c_str()) == 0) return true;
    Logf("share: cannot copy to the clipboard: {}", SDL_GetError());
    return false;
  };
  targets_.openUrl = [](const std::string& url) { System().OpenUrl(url); };
}

DesktopShare::~DesktopShare() {
  if (GameObject* o = root_.get()) o->scene().Destroy(*o);
}

// A variable that is set but empty counts as unset. With neither variable usable the result is
// empty, and SaveCopy then reports failure.
std::string DesktopShare::PicturesFolder() {
  if (const char* p = std::getenv("XDG_PICTURES_DIR"); p && *p) return p;
  if (const char* home = std::getenv("HOME"); home && *home) return (std::filesystem::path(home) / "Pictures").string();
  return "";
}

std::string DesktopShare::SaveCopy(const std::string& file, const std::string& folder) {
  namespace fs = std::filesystem;
  std::error_code ec;
  // create_directories also returns false when the folder already exists, so its result is dropped
  // and only the error code decides.
  if (folder.empty() || (fs::create_directories(folder, ec), ec)) {
    Logf("share: no pictures folder to save into ('{}')", folder);
    return "";
  }
  fs::path to;
  // With numbers 1 and 2 taken, the picture is saved under 3. An error from exists also ends the
  // search, which leaves copy_file to report the problem.
  for (int n = 1;; ++n) {
    to = fs::path(folder) / ("Vortank-" + std::to_string(n) + ".png");
    if (!fs::exists(to, ec)) break;
  }
  // copy_file does not overwrite by default, so a file that appears after the search makes the
  // save fail instead of being replaced.
  if (!fs::copy_file(file, to, ec)) {
    Logf("share: cannot save {} as {}: {}", file, to.string(), ec.message());
    return "";
  }
  return to.string();
}

void DesktopShare::Share(const ShareRequest& request, ShareCallback callback) {
  int width = 0, height = 0;
  // An unreadable picture is only logged; the share is still recorded and the sheet still opens.
  if (!ScriptedShare::ReadPngSize(request.file, width, height))
    Logf("share: cannot read the picture size of '{}'", request.file);
  TheRecorder().shares.push_back({.frame = CurrentFrame(), .file = request.file, .subject = request.subject,
                                  .text = request.text, .url = request.url, .width = width, .height = height});
  if (open_ || pending_) Finish("NotShared", "");  // a newer share takes the sheet's place
  // Stored only after Finish has run, because Finish queues whatever callback_ holds and clears
  // pending_ and choice_. In the other order the new share would be the one ended.
  request_ = request;
  callback_ = std::move(callback);
  pending_ = true;
  choice_ = Choice::None;
}

void DesktopShare::Open() {
  pending_ = false;
  Scene* scene = Engine::Get().scene();
  if (!scene) {
    Finish("NotShared", "");
    return;
  }
  Scene& s = *scene;
  s.BeginBuild();
  GameObject& root = ui::Root(s, "shareSheetOverlay", stand_in::kSortOrder);
  ui::Backdrop(s, root, "shareSheetBack", Color{0, 0, 0, 0.55f});
  GameObject& card = ui::Panel(s, root, "shareSheetCard", {0, -520}, {1000, 820}, stand_in::kCard);
  ui::Caption(s, card, "shareSheetTitle", Tr("share.title", {request_.subject}), {0, 300}, 64);
  ui::Caption(s, card, "shareSheetText", request_.text, {0, 215}, 36, Color{1, 1, 1, 0.85f});
  ui::Caption(s, card, "shareSheetUrl", request_.url, {0, 160}, 34, Color{1, 1, 1, 0.6f});
  auto& target = root.Add<ShareSheetOverlay>();
  target.sheet = this;
  struct Row { const char* name; const char* caption; float y; glm::vec2 size; Color face; const char* op; };
  // The second column holds string keys for Tr, and the last one must match an operation named in
  // ShareSheetOverlay. The first three rows are 140 apart and 120 high, which leaves gaps of 20.
  const Row rows[] = {
      {"shareCopyLink", "share.copyLink", 50, {820, 120}, stand_in::kFace, "CopyLink"},
      {"shareOpenPicture", "share.openPicture", -90, {820, 120}, stand_in::kFace, "OpenPicture"},
      {"shareSavePicture", "share.savePicture", -230, {820, 120}, stand_in::kFace, "SavePicture"},
      {"shareClose", "share.close", -350, {420, 120}, stand_in::kQuiet, "Close"},
  };
  for (const Row& r : rows)
    ui::ButtonWith(s, card, r.name, Tr(r.caption), {0, r.y}, r.size, r.face, target, r.op, stand_in::kCaption);
  s.EndBuild();
  root_ = Handle<GameObject>(root);
  open_ = true;
}

namespace {
// What a choice did (where the picture went, that the link was copied, or that it could
// not be), for a few seconds over the game.
void ShowNotice(const std::string& text) {
  Scene* scene = Engine::Get().scene();
  if (!scene) return;
  Scene& s = *scene;
  s.BeginBuild();
  GameObject& root = ui::Root(s, "shareNotice", stand_in::kSortOrder);
  GameObject& card = ui::Panel(s, root, "shareNoticeCard", {0, -700}, {1000, 170}, stand_in::kCard);
  ui::Caption(s, card, "shareNoticeText", text, {0, 0}, 40).Get<Text>()->size = {960, 150};
  s.EndBuild();
  // No handle to the notice is kept, so a new share or the end of this sheet does not take it down
  // early.
  s.Destroy(root, 3);
}

void ShowSaveNotice(const std::string& saved) {
  ShowNotice(saved.empty() ? Tr("share.saveFailed") : Tr("share.savedTo", {saved}));
}
}  // namespace

void DesktopShare::Finish(const std::string& result, const std::string& targetName) {
  if (GameObject* o = root_.get()) o->scene().Destroy(*o);
  root_.reset();
  open_ = pending_ = false;
  choice_ = Choice::None;
  // The result is queued and not delivered here because Share also ends an older request through
  // this method, and callbacks may run only inside Poll.
  if (callback_) due_.push_back({std::move(callback_), result, targetName});
  callback_ = nullptr;
}

void DesktopShare::Poll(double) {
  // The list is moved out first, because a callback may call Share, whose Finish can add to due_
  // while the loop is running.
  auto due = std::move(due_);
  due_.clear();
  for (auto& d : due) d.callback(d.result, d.target);
  if (pending_) {
    Open();
    return;
  }
  if (!open_) return;
  if (!root_) {
    Finish("NotShared", "");  // the scene went away under the sheet
    return;
  }
  // If a button is pressed after Poll 10, Poll 11 carries out the choice and Poll 12 delivers the
  // result.
  switch (choice_) {
    case Choice::None:
      return;
    case Choice::Close:
      Finish("NotShared", "");
      return;
    case Choice::CopyLink: {
      // A missing copyText counts as a failed copy. The text and the URL go to the clipboard as
      // one string with a space between them.
      const bool ok = targets_.copyText && targets_.copyText(request_.text + " " + request_.url);
      Finish(ok ? "Shared" : "NotShared", "clipboard");
      ShowNotice(Tr(ok ? "share.linkCopied" : "share.copyFailed"));
      return;
    }
    case Choice::OpenPicture: {
      std::error_code ec;
      // A file URL knows no working directory, so a relative path has to be made absolute first.
      const auto abs = std::filesystem::absolute(request_.file, ec);
      if (targets_.openUrl) targets_.openUrl("file://" + abs.string());
      Finish("Shared", "viewer");
      return;
    }
    case Choice::SavePicture: {
      const std::string folder = targets_.picturesDir.empty() ? PicturesFolder() : targets_.picturesDir;
      const std::string saved = SaveCopy(request_.file, folder);
      if (!saved.empty()) Logf("share: saved the picture as {}", saved);
      Finish(saved.empty() ? "NotShared" : "Shared", "pictures");
      // An empty path means the copy failed, and the notice then says so instead of naming a
      // place.
      ShowSaveNotice(saved);
      return;
    }
  }
}

}  // namespace vt

// The share sequence on the headless sheet: payload, picture size, the latest picture in
// one file, the result line, and no sheet when the picture cannot be written.
#include "tests/services/share_fixture.h"

#include <fstream>

#include "platform/services/share.h"

namespace vt {
namespace {

// Runs the share sequence against a scripted sheet, so payload, file and log line can be checked
// without a window. A case calls ShareIt and then lets frames pass: the picture is taken at the
// end of a frame, and the result is looked for a frame later. The sheet, the pollers, the screen
// size and the capturer are shared by the whole process, so teardown puts them back for the tests
// that follow.
class ShareSequence : public test::TempFolders {
 protected:
  void SetUp() override {
    TempFolders::SetUp();
    auto sheet = std::make_unique<ScriptedShare>();
    sheet_ = sheet.get();
    SetSharing(std::move(sheet));
    Engine::Get().pollers = {[](double t) { Sharing().Poll(t); }};
    SetScreenSize({540, 960});
    // The scene owns the component; this pointer is good only while that scene is loaded.
    test::StartScene([this](Scene& s) { sharer_ = &s.Create("panelStart").Add<test::Sharer>(); });
  }
  void TearDown() override {
    Engine::Get().pollers.clear();
    SetSharing(std::make_unique<ScriptedShare>());
    SetScreenSize({1080, 1920});
    // One case's capturer refers to a counter local to its body, which is gone by now, so it must
    // not stay installed.
    SetScreenCapturer(nullptr);
    TempFolders::TearDown();
  }
  ScriptedShare* sheet_ = nullptr;
  test::Sharer* sharer_ = nullptr;
};

TEST_F(ShareSequence, SharesTheScreenAtItsSizeWithTheGamesPayload) {
  sharer_->ShareIt();
  EXPECT_TRUE(TheRecorder().shares.empty()) << "the capture waits for the end of the frame";
  test::Frames(1);
  ASSERT_EQ(TheRecorder().shares.size(), 1u);
  const auto& s = TheRecorder().shares[0];
  EXPECT_EQ(s.file, TheFolders().cache + "/Vortank.png");
  EXPECT_EQ(s.subject, "Vortank");
  EXPECT_EQ(s.text, "Look this game called Vortank");
  EXPECT_EQ(s.url, TheSettings().storeListingUrl);
  EXPECT_EQ(s.width, 540);
  EXPECT_EQ(s.height, 960);
  test::Frames(1);
  EXPECT_TRUE(log::Contains("Share result: Shared, selected app: "));
}

TEST_F(ShareSequence, TwoSharesLeaveOneFileWithTheLatestPicture) {
  int shot = 0;
  SetScreenCapturer([&shot] {
    ++shot;
    RgbImage img{540, 960, {}};
    // Every byte carries the shot number: 100 for the first, 200 for the second. A third would be
    // 300 and wrap to 44.
    img.rgb.assign(540u * 960u * 3u, static_cast<uint8_t>(shot * 100));
    return img;
  });
  sharer_->ShareIt();
  test::Frames(2);
  sharer_->ShareIt();
  test::Frames(2);
  ASSERT_EQ(TheRecorder().shares.size(), 2u);
  EXPECT_EQ(TheRecorder().shares[0].file, TheRecorder().shares[1].file);
  size_t files = 0;
  // A regular file adds one and anything else adds zero.
  for (auto& e : std::filesystem::directory_iterator(TheFolders().cache)) files += e.is_regular_file();
  EXPECT_EQ(files, 1u);
  test::Png png = test::ReadPng(TheRecorder().shares[1].file);
  ASSERT_TRUE(png);
  EXPECT_EQ(png.width, 540);
  EXPECT_EQ(png.height, 960);
  EXPECT_EQ(png.rgb[0], 200) << "the second capture, not the first";
}

TEST_F(ShareSequence, ResultNamesComeFromTheSheet) {
  sheet_->SetResult("NotShared");
  sharer_->ShareIt();
  test::Frames(2);
  EXPECT_TRUE(log::Contains("Share result: NotShared, selected app: "));
}

// Fault: the sheet used to open with a picture that was never written.
TEST_F(ShareSequence, UnwritablePictureIsLoggedAndOpensNoSheet) {
  // A cache "folder" that is a plain file cannot hold the picture.
  const std::string blocked = (root_ / "blocked").string();
  // The temporary stream closes at the end of the statement, so the file exists before the share
  // starts.
  std::ofstream(blocked) << "x";
  Folders f = TheFolders();
  f.cache = blocked;
  SetFolders(f);
  sharer_->ShareIt();
  test::Frames(2);
  EXPECT_TRUE(TheRecorder().shares.empty());
  EXPECT_TRUE(log::Contains("share: the picture"));
  EXPECT_TRUE(log::Contains("could not be written; not sharing"));
  EXPECT_FALSE(log::Contains("Share result:"));
}

TEST_F(ShareSequence, PanelSwitchedOffBeforeTheFrameEndsSharesNothing) {
  sharer_->ShareIt();
  // The routine is still waiting for the end of the frame here, so switching its object off ends
  // it before a picture is taken.
  sharer_->gameObject().SetActive(false);
  test::Frames(2);
  EXPECT_TRUE(TheRecorder().shares.empty());
}

}  // namespace
}  // namespace vt

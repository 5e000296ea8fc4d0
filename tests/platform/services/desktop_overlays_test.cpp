// The desktop share sheet and review card: what each button does and what reaches the
// callback, run headless in a small scene (the overlays are ordinary UI objects).
#include "tests/common/temp_folders.h"

#include <fstream>

#include "platform/services/desktop_review.h"
#include "platform/services/desktop_share.h"

namespace vt {
namespace {

// Returns the first button with this operation that is active along with its parents, or null.
// Hidden buttons are passed over, so a test presses only what a player could.
Button* FindButton(Scene& s, const std::string& operation) {
  for (Button* b : s.All<Button>())
    if (b->operation == operation && b->gameObject().activeInHierarchy()) return b;
  return nullptr;
}

class ShareSheetOverlay : public test::TempFolders {
 protected:
  void SetUp() override {
    // The base set-up runs first because the picture's path is built from the cache folder right
    // after it. The picture is 6 by 4 pixels at three bytes each, 72 bytes in all, and later
    // checks look for that width of 6.
    TempFolders::SetUp();
    picture_ = TheFolders().cache + "/Vortank.png";
    ASSERT_TRUE(WritePng(picture_, RgbImage{6, 4, std::vector<uint8_t>(6 * 4 * 3, 90)}));
    DesktopShare::Targets t;
    // The copy and open targets write into fixture fields, so a test sees what would have reached
    // the clipboard or the viewer without touching either.
    t.copyText = [this](const std::string& text) {
      clipboard_ = text;
      return true;
    };
    t.openUrl = [this](const std::string& url) { opened_ = url; };
    t.picturesDir = dir("Pictures");
    sheet_ = std::make_unique<DesktopShare>(t);
    test::StartScene([](Scene& s) { s.Create("game"); });
  }
  void TearDown() override {
    // The sheet goes first: it is declared before the strings its targets write to, so plain
    // member destruction would end those strings while the sheet still existed.
    sheet_.reset();
    TempFolders::TearDown();
  }
  // Opens the sheet and presses one of its buttons; returns what reached the callback.
  std::string ShareAndPress(const std::string& operation) {
    // Stays "none" if the callback does not run. Otherwise it holds the result and the target
    // around a slash: "Shared" and "clipboard" give "Shared/clipboard", and an empty target leaves
    // a trailing slash.
    std::string got = "none";
    sheet_->Share({.file = picture_, .subject = "Vortank", .text = "Look this game called Vortank", .url = "https://store/x"},
                  [&got](const std::string& r, const std::string& t) { got = r + "/" + t; });
    Poll();
    if (!sheet_->overlay()) return "no overlay";
    Button* b = FindButton(*Engine::Get().scene(), operation);
    if (!b) return "no button " + operation;
    b->Click();
    Poll();
    Poll();
    return got;
  }
  // Drives the sheet by hand and then runs one engine frame, so that both the sheet and the scene
  // holding its overlay move on.
  void Poll() {
    sheet_->Poll(0);
    test::Frames(1);
  }
  std::unique_ptr<DesktopShare> sheet_;
  std::string picture_, clipboard_, opened_;
};

TEST_F(ShareSheetOverlay, EachTargetDoesItsJobAndReportsShared) {
  EXPECT_EQ(ShareAndPress("CopyLink"), "Shared/clipboard");
  // The text and the link are copied together, joined by one space.
  EXPECT_EQ(clipboard_, "Look this game called Vortank https://store/x");

  EXPECT_EQ(ShareAndPress("OpenPicture"), "Shared/viewer");
  EXPECT_EQ(opened_, "file://" + picture_);

  EXPECT_EQ(ShareAndPress("SavePicture"), "Shared/pictures");
  EXPECT_EQ(ShareAndPress("SavePicture"), "Shared/pictures");
  const auto pictures = root_ / "Pictures";
  EXPECT_TRUE(std::filesystem::exists(pictures / "Vortank-1.png"));
  EXPECT_TRUE(std::filesystem::exists(pictures / "Vortank-2.png")) << "a second save never overwrites the first";
  EXPECT_EQ(test::ReadPng((pictures / "Vortank-2.png").string()).width, 6);

  // Four choices were made (one copy, one open, two saves), and each Share call left one record
  // with the size of the picture.
  EXPECT_EQ(TheRecorder().shares.size(), 4u);
  EXPECT_EQ(TheRecorder().shares[0].width, 6);
  EXPECT_EQ(sheet_->overlay(), nullptr);
}

// The text of the notice a choice leaves over the game, or "" when there is none.
std::string Notice() {
  for (Text* t : Engine::Get().scene()->All<Text>())
    if (t->gameObject().name == "shareNoticeText" && t->gameObject().activeInHierarchy()) return t->text;
  return "";
}

TEST_F(ShareSheetOverlay, CopyingTheLinkSaysWhetherItWorked) {
  EXPECT_EQ(ShareAndPress("CopyLink"), "Shared/clipboard");
  EXPECT_EQ(Notice(), "Link copied");
  test::Frames(200);
  EXPECT_EQ(Notice(), "") << "the notice goes after a few seconds";
  // Only copyText is set here, and it reports failure. The new sheet replaces the fixture's, so
  // the last press goes through the failing target.
  DesktopShare::Targets broken;
  broken.copyText = [](const std::string&) { return false; };
  sheet_ = std::make_unique<DesktopShare>(broken);
  EXPECT_EQ(ShareAndPress("CopyLink"), "NotShared/clipboard");
  EXPECT_EQ(Notice(), "Could not copy the link");
}

TEST_F(ShareSheetOverlay, ClosingOrFailingReportsNotShared) {
  // Closing names no target, hence the bare slash; a failed copy still says that the clipboard was
  // tried.
  EXPECT_EQ(ShareAndPress("Close"), "NotShared/");
  DesktopShare::Targets broken;
  broken.copyText = [](const std::string&) { return false; };
  sheet_ = std::make_unique<DesktopShare>(broken);
  EXPECT_EQ(ShareAndPress("CopyLink"), "NotShared/clipboard");
}

TEST_F(ShareSheetOverlay, ReloadUnderTheSheetReportsNotShared) {
  std::string got;
  sheet_->Share({.file = picture_, .subject = "", .text = "", .url = ""},
                [&got](const std::string& r, const std::string& t) { got = r + "/" + t; });
  Poll();
  ASSERT_NE(sheet_->overlay(), nullptr);
  // Starting a new scene takes the open sheet's objects away without any button being pressed. The
  // share must still be answered, or its caller would wait forever; got starts empty, so the text
  // below can only come from the callback.
  test::StartScene([](Scene& s) { s.Create("game"); });
  Poll();
  Poll();
  EXPECT_EQ(got, "NotShared/");
}

class ReviewCard : public test::TempFolders {
 protected:
  void SetUp() override {
    TempFolders::SetUp();
    test::StartScene([](Scene& s) { s.Create("game"); });
  }
  void Poll() {
    flow_.Poll(0);
    test::Frames(1);
  }
  DesktopReview flow_;
};

TEST_F(ReviewCard, StarOpensTheStoreListingAndNotNowOpensNothing) {
  struct Case {
    const char* name;
    const char* press;
    bool opensStore;
  };
  // One star leads to the store just as four stars do: the rating given on the card does not
  // decide whether the listing opens.
  const Case cases[] = {{"four stars", "Rate4", true}, {"one star", "Rate1", true}, {"not now", "NotNow", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Cleared for each case, so the counts of urls and reviews below belong to this case alone.
    TheRecorder().Clear();
    auto info = flow_.RequestReviewFlow();
    EXPECT_FALSE(info->done());
    Poll();
    ASSERT_TRUE(info->ok());
    auto launch = flow_.LaunchReviewFlow(info->value());
    Poll();
    ASSERT_NE(flow_.card(), nullptr);
    EXPECT_TRUE(TheRecorder().urls.empty()) << "the card alone opens nothing";
    Button* b = FindButton(*Engine::Get().scene(), c.press);
    ASSERT_NE(b, nullptr);
    b->Click();
    Poll();
    EXPECT_TRUE(launch->ok());
    EXPECT_EQ(flow_.card(), nullptr);
    if (c.opensStore) {
      ASSERT_EQ(TheRecorder().urls.size(), 1u);
      EXPECT_EQ(TheRecorder().urls[0], TheSettings().storeListingUrl);
    } else {
      EXPECT_TRUE(TheRecorder().urls.empty());
    }
    // One entry for the request and one for the launch; pressing a button on the card adds none.
    ASSERT_EQ(TheRecorder().reviews.size(), 2u);
    EXPECT_EQ(TheRecorder().reviews[1].call, "launch");
  }
}

TEST_F(ReviewCard, ReloadUnderTheCardEndsTheLaunch) {
  auto launch = flow_.LaunchReviewFlow({});
  Poll();
  ASSERT_NE(flow_.card(), nullptr);
  // The card vanishes with its scene. The launch must still finish, and finish as ok, so that
  // whoever waits for it goes on, but no store page may open.
  test::StartScene([](Scene& s) { s.Create("game"); });
  Poll();
  EXPECT_TRUE(launch->ok());
  EXPECT_TRUE(TheRecorder().urls.empty());
}

}  // namespace
}  // namespace vt

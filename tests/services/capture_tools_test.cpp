// The developer capture tools: numbering across launches, the space key, the files in the
// state folder.
#include "tests/services/share_fixture.h"

#include "platform/engine/input.h"
#include "services/capturas.h"
#include "services/ScreenShots.h"

namespace vt {
namespace {

// Runs two capture components in started scenes on temporary folders, then checks the recorder,
// the preferences and the state folder. The first keeps its number in the "screenshot" preference,
// so it carries on over scene starts. The second counts from zero again with each scene start, so
// its names repeat.
class CaptureTools : public test::TempFolders {};

TEST_F(CaptureTools, CapturasNumbersItsFilesAcrossLaunches) {
  for (int launch = 0; launch < 2; ++launch) {
    SCOPED_TRACE(launch);
    test::StartScene([](Scene& s) { s.Create("capturas").Add<capturas>(); });
    const std::string name = "fotoSkin-" + std::to_string(launch) + ".png";
    // A fatal check, because back() on an empty list is undefined.
    ASSERT_EQ(TheRecorder().captures.size(), static_cast<size_t>(launch + 1));
    EXPECT_EQ(TheRecorder().captures.back().file, name);
    // The preference holds the next number: after fotoSkin-0.png it reads 1, which names the
    // second launch's file.
    EXPECT_EQ(Prefs().GetInt("screenshot"), launch + 1);
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(TheFolders().state) / name));
  }
  EXPECT_TRUE(log::Contains("Screenshot done"));
}

TEST_F(CaptureTools, SpaceKeyCapturesAndTheCountStartsAgainAfterALoad) {
  auto build = [](Scene& s) { s.Create("screenShots").Add<ScreenShots>(); };
  test::StartScene(build);
  for (int i = 0; i < 3; ++i) {
    TheInput().QueueKey(Key::Space);
    test::Frames(2);
  }
  test::StartScene(build);
  TheInput().QueueKey(Key::Space);
  test::Frames(1);
  std::vector<std::string> names;
  for (auto& c : TheRecorder().captures) names.push_back(c.file);
  // The recorder's list outlives the scene, and the second scene reuses the first name, so four
  // captures leave three files.
  EXPECT_EQ(names, (std::vector<std::string>{"Captura-0.png", "Captura-1.png", "Captura-2.png", "Captura-0.png"}));
  for (int i = 0; i < 3; ++i)
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(TheFolders().state) / ("Captura-" + std::to_string(i) + ".png")));
}

}  // namespace
}  // namespace vt

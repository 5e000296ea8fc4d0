// The duel's tuning file is outside data: bad fields are a log line and the built-in value.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "duel/DuelTuning.h"
#include "platform/engine/log.h"

namespace vt {
namespace {

// The lines are read from the recorder, which an in-process simulate run turns off.
void RecordLog() {
  log::SetTerminal(false);
  log::SetRecording(true);
  // Lines from earlier tests would otherwise be counted or matched here.
  log::ClearRecorded();
}

TEST(DuelTuning, BadFieldsKeepTheirDefaultsWithOneLineEach) {
  RecordLog();
  struct Case {
    const char* name;
    const char* json;
    int lines;
  };
  // Each bad field costs one line: text for a number, two components for a three-part position,
  // and a name for a colour. A document that is not an object is refused as a whole, with one line
  // and not one per field.
  const Case cases[] = {
      {"wrong types", R"({"tankSpeed": "fast", "playerStart": [1, 2], "floorColor": "green"})", 3},
      {"an array instead of an object", "[1, 2, 3]", 1},
      {"unknown fields are ignored", R"({"somethingElse": 3})", 0},
  };
  const DuelTuning defaults;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    log::ClearRecorded();
    const DuelTuning t = ParseDuelTuning(nlohmann::json::parse(c.json), "test.json");
    EXPECT_EQ(t.tankSpeed, defaults.tankSpeed);
    EXPECT_EQ(t.playerStart, defaults.playerStart);
    EXPECT_EQ(t.floorColor, defaults.floorColor);
    int lines = 0;
    // rfind with position 0 can match only at the start, so this counts the lines that begin with
    // the prefix.
    for (auto& l : log::Recorded()) lines += l.rfind("tuning: ", 0) == 0;
    EXPECT_EQ(lines, c.lines);
  }
}

TEST(DuelTuning, GoodFieldsAreRead) {
  const DuelTuning t = ParseDuelTuning(
      nlohmann::json::parse(R"({"tankSpeed": 2.5, "enemyStart": [1, 0, 5], "wallColor": [255, 0, 0, 128]})"), "t");
  EXPECT_FLOAT_EQ(t.tankSpeed, 2.5f);
  EXPECT_EQ(t.enemyStart, glm::vec3(1, 0, 5));
  EXPECT_EQ(t.wallColor, Color::FromBytes(255, 0, 0, 128));
}

TEST(DuelTuning, MissingFileIsALogLineAndTheDefaults) {
  RecordLog();
  // The directory exists but holds no tuning file, so the load fails on the file and not on the
  // path.
  const auto dir = std::filesystem::temp_directory_path() / "vt_duel_tuning_empty";
  std::filesystem::create_directories(dir);
  const char* old = std::getenv("VT_ASSETS_DIR");
  // Copied before setenv, which may invalidate the pointer that getenv returned.
  const std::string saved = old ? old : "";
  setenv("VT_ASSETS_DIR", dir.c_str(), 1);
  const DuelTuning t = LoadDuelTuning();
  // An unset variable is removed again and not set to empty, since the two can mean different
  // things to later tests in this process.
  if (old) setenv("VT_ASSETS_DIR", saved.c_str(), 1);
  else unsetenv("VT_ASSETS_DIR");
  EXPECT_EQ(t.arenaWidth, DuelTuning{}.arenaWidth);
  EXPECT_TRUE(log::Contains("tuning: "));
}

}  // namespace
}  // namespace vt

// The string tables: language choice, the English fallback and the Spanish table's reach.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>

#include "platform/engine/log.h"
#include "platform/engine/settings.h"
#include "platform/engine/strings.h"

namespace vt {
namespace {

// Parses the file directly instead of going through Tr, so no English fallback can hide a gap. A
// missing or malformed file makes parse throw, which fails the test.
nlohmann::json ReadTable(const std::string& language) {
  std::ifstream in(AssetsDir() + "/strings/" + language + ".json");
  return nlohmann::json::parse(in);
}

class Strings : public ::testing::Test {
 protected:
  void SetUp() override {
    log::SetTerminal(false);
    log::SetRecording(true);
    log::ClearRecorded();
  }
  // The chosen language outlives a test, so each one hands English back to the next.
  void TearDown() override { SetLanguage("en"); }
  static int Logged(const std::string& part) {
    int n = 0;
    // Adds one per matching line, however often the part occurs within it.
    for (const std::string& l : log::Recorded()) n += l.find(part) != std::string::npos;
    return n;
  }
};

// The first non-empty source wins, in the order setting, LC_ALL, LC_MESSAGES, LANG: in the fourth
// row LC_ALL's en_US.UTF-8 beats two Spanish values and gives "en". The "fr" row shows that
// choosing doesn't ask whether a table exists.
TEST_F(Strings, LanguageComesFromTheSettingThenTheLocale) {
  struct Case {
    const char *setting, *lcAll, *lcMessages, *lang, *want;
  } cases[] = {
      {"es", "", "", "en_GB.UTF-8", "es"},
      {"", "", "", "es_ES.UTF-8", "es"},
      {"", "", "es_MX", "en_US.UTF-8", "es"},
      {"", "en_US.UTF-8", "es_ES", "es_ES", "en"},
      {"", "", "", "C", "en"},
      {"", "", "", "POSIX", "en"},
      {"", "", "", "", "en"},
      {"ES", "", "", "", "es"},
      {"", "", "", "fr_FR.UTF-8@euro", "fr"},
  };
  for (const Case& c : cases) {
    // All three are set on every pass, even to "", so neither the machine's locale nor the
    // previous row leaks in.
    setenv("LC_ALL", c.lcAll, 1);
    setenv("LC_MESSAGES", c.lcMessages, 1);
    setenv("LANG", c.lang, 1);
    EXPECT_EQ(ChooseLanguage(c.setting), c.want) << c.setting << " / " << c.lcAll << " / " << c.lcMessages << " / " << c.lang;
  }
  unsetenv("LC_ALL");
  unsetenv("LC_MESSAGES");
  unsetenv("LANG");
}

TEST_F(Strings, ALanguageWithoutATableSpeaksEnglish) {
  for (const char* lang : {"fr", "../en", "es/../en", ""}) {
    SetLanguage(lang);
    EXPECT_EQ(Language(), "en") << lang;
    EXPECT_EQ(Tr("start.play"), "PLAY") << lang;
  }
  EXPECT_GE(Logged("there is no table for the language \"fr\""), 1);
}

TEST_F(Strings, SpanishTableHasEveryEnglishKeyAndTheSamePlaceholders) {
  const nlohmann::json en = ReadTable("en"), es = ReadTable("es");
  ASSERT_TRUE(en.is_object());
  for (auto it = en.begin(); it != en.end(); ++it) {
    ASSERT_TRUE(es.contains(it.key())) << it.key();
    // Indexing the const es needs the contains check above, as a missing key there is undefined
    // behaviour. A value that isn't a string throws on conversion.
    const std::string a = it.value(), b = es[it.key()];
    auto holes = [](const std::string& s) {
      int n = 0;
      // Stepping two characters past each match counts "{}{}" as 2.
      for (size_t i = s.find("{}"); i != std::string::npos; i = s.find("{}", i + 2)) ++n;
      return n;
    };
    EXPECT_EQ(holes(a), holes(b)) << it.key();
    EXPECT_FALSE(b.empty()) << it.key();
  }
  // Every English key was found above, so equal sizes mean equal key sets.
  EXPECT_EQ(es.size(), en.size()) << "the Spanish table has keys English lacks";
  SetLanguage("es");
  EXPECT_EQ(Tr("start.play"), "JUGAR");
  EXPECT_EQ(Tr("upgrade.level", {"7"}), "NIVEL 7");
}

TEST_F(Strings, AMissingKeyShowsEnglishAndIsLoggedOnce) {
  // A table lacking a key: a copy of the assets with a Spanish table of one text.
  const std::string dir = ::testing::TempDir() + "/vt_strings_assets";
  std::filesystem::create_directories(dir + "/strings");
  std::filesystem::copy_file(AssetsDir() + "/strings/en.json", dir + "/strings/en.json",
                             std::filesystem::copy_options::overwrite_existing);
  // The temporary stream closes at the end of this statement, so the table is on disk before
  // SetLanguage.
  std::ofstream(dir + "/strings/es.json") << R"({"start.play": "JUGAR", "start.shop": 7})";
  const std::string before = AssetsDir();
  setenv("VT_ASSETS_DIR", dir.c_str(), 1);
  SetLanguage("es");
  EXPECT_EQ(Tr("start.play"), "JUGAR");
  EXPECT_EQ(Tr("start.share"), "SHARE");
  // The repeated lookup is what gives the count of exactly 1 below its meaning.
  EXPECT_EQ(Tr("start.share"), "SHARE");
  EXPECT_EQ(Tr("start.shop"), "SHOP");  // not a text: left out, English shown
  EXPECT_EQ(Tr("upgrade.unlockAt", {"3"}), "UNLOCK AT\nLEVEL 3");
  EXPECT_EQ(Logged("the es table has no start.share"), 1);
  EXPECT_EQ(Logged("start.shop in strings/es.json is not a text"), 1);
  EXPECT_EQ(Tr("no.such.key"), "no.such.key");
  EXPECT_EQ(Tr("no.such.key"), "no.such.key");
  EXPECT_EQ(Logged("no text for the key no.such.key"), 1);
  // Runs before TearDown, so English is set again with the original assets folder in place.
  setenv("VT_ASSETS_DIR", before.c_str(), 1);
}

TEST_F(Strings, PlaceholdersFillInOrderAndSurplusOrMissingArgumentsAreHarmless) {
  SetLanguage("en");
  EXPECT_EQ(Tr("share.title", {"Vortank"}), "SHARE Vortank");
  EXPECT_EQ(Tr("share.title", {"a", "b"}), "SHARE a");
  EXPECT_EQ(Tr("share.title", {}), "SHARE {}");
  EXPECT_EQ(Tr("share.title", {"{}"}), "SHARE {}");  // an argument is never read as a placeholder
}

}  // namespace
}  // namespace vt

// Names in any script: every character a name holds is drawn by some installed font,
// glyph by glyph, and a character no font has is reported rather than drawn as a box
// without a word.
#include <gtest/gtest.h>

#include "platform/engine/log.h"
#include "platform/render/text.h"

namespace vt::render {
namespace {

struct Name {
  const char* script;
  const char* text;
};

// A ranking as players fill it.
constexpr Name kRanking[] = {
    {"Latin", "Zoë Müller"},      {"Cyrillic", "Дмитрий"},      {"Greek", "Αλέξανδρος"},
    {"Arabic", "محمد علي"},        {"Hebrew", "דוד כהן"},         {"Devanagari", "अर्जुन"},
    {"CJK", "山田太郎"},           {"Hangul", "김민준"},           {"Emoji", "Ace 🚀🔥"},
    {"Mixed", "Jin 金 Ωmega"},
};

TEST(TextFallback, NamesInEveryScriptFindAFontForEachCharacter) {
  log::SetTerminal(false);
  TextCache fonts;
  std::string error;
  ASSERT_TRUE(fonts.Init(error)) << error;
  for (const Name& n : kRanking) {
    SCOPED_TRACE(n.script);
    for (Font f : {Font::Title, Font::Numbers}) {
      const glm::ivec2 size = fonts.Measure(n.text, f, 40, 3);
      EXPECT_GT(size.x, 40) << n.text;
      EXPECT_GT(size.y, 0) << n.text;
    }
  }
  std::string missing;
  for (char32_t c : fonts.missingGlyphs()) missing += fmt::format(" U+{:04X}", static_cast<uint32_t>(c));
  EXPECT_EQ(missing, "");
  // The game's two fonts cover Latin (and DejaVu Cyrillic, Greek, Arabic and Hebrew): the
  // rest came from fonts found for them.
  EXPECT_FALSE(fonts.fallbackFiles().empty());
}

TEST(TextFallback, ACharacterNoFontHasIsReportedOnce) {
  log::SetTerminal(false);
  log::SetRecording(true);
  TextCache fonts;
  std::string error;
  ASSERT_TRUE(fonts.Init(error)) << error;
  // A private-use character of the last plane: no font has it.
  const std::string odd = "Ann \U0010FFFD";
  fonts.Measure(odd, Font::Title, 40, 0);
  fonts.Measure(odd, Font::Numbers, 32, 2);
  ASSERT_EQ(fonts.missingGlyphs().size(), 1u);
  EXPECT_EQ(*fonts.missingGlyphs().begin(), U'\U0010FFFD');
  int lines = 0;
  for (const std::string& l : log::Recorded())
    lines += l.find("no installed font has the character U+10FFFD") != std::string::npos;
  EXPECT_EQ(lines, 1);
  // The rest of the name is measured as ever.
  EXPECT_GT(fonts.Measure("Ann", Font::Title, 40, 0).x, 0);
}

}  // namespace
}  // namespace vt::render

// The game's two fonts found through fontconfig's library, and nothing for a family that
// is not installed (its best match is always some other font, which must not be taken).
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/render/text.h"

namespace vt::render {
namespace {

TEST(FontFiles, TheGameFontsAreFoundAndAMissingFamilyIsEmpty) {
  const std::vector<std::string> files =
      FindFontFiles({{"Comfortaa", "Bold"}, {"DejaVu Sans", "Bold"}, {"No Such Family Vt", "Bold"}});
  ASSERT_EQ(files.size(), 3u);
  EXPECT_NE(files[0].find("Comfortaa"), std::string::npos) << files[0];
  EXPECT_NE(files[1].find("DejaVuSans"), std::string::npos) << files[1];
  for (int i = 0; i < 2; ++i) EXPECT_TRUE(std::filesystem::exists(files[i])) << files[i];
  EXPECT_EQ(files[2], "");
}

}  // namespace
}  // namespace vt::render

#include "platform/engine/loaded_library.h"

#include <gtest/gtest.h>

#include <cstring>

namespace vt {
namespace {

// libcurl's and SDL2_mixer's loaders report through this: what went wrong must name the
// library and the first function it lacked, and nothing found may be left half-set.
TEST(LoadedLibrary, FindsFunctionsAndNamesTheFirstOneMissing) {
  LoadedLibrary libc("libc.so.6");
  decltype(&std::strlen) length = nullptr;
  decltype(&std::strlen) missing = &std::strlen, later = &std::strlen;
  libc.Get(length, "strlen");
  ASSERT_TRUE(libc.ok()) << libc.problem();
  ASSERT_NE(length, nullptr);
  EXPECT_EQ(length("four"), 4u);

  libc.Get(missing, "vt_no_such_function");
  libc.Get(later, "vt_nor_this_one");
  EXPECT_FALSE(libc.ok());
  EXPECT_EQ(missing, nullptr);
  EXPECT_EQ(later, nullptr);
  EXPECT_EQ(libc.problem(), "libc.so.6 has no vt_no_such_function");
}

TEST(LoadedLibrary, ALibraryThatIsNotThereSaysSoAndFindsNothing) {
  LoadedLibrary none("libvt-not-installed.so.9");
  decltype(&std::strlen) fn = &std::strlen;
  none.Get(fn, "strlen");
  EXPECT_FALSE(none.ok());
  EXPECT_EQ(fn, nullptr);
  EXPECT_NE(none.problem().find("libvt-not-installed.so.9"), std::string::npos) << none.problem();
}

}  // namespace
}  // namespace vt

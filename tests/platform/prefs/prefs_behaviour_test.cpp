// The behaviour game code relies on, run against both backends.
#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include "platform/prefs/prefs.h"
#include "tests/common/prefs_test_util.h"

namespace vt {
namespace {
using testing::PrefsLines;

// PrintTo makes gtest show a parameter by its name in failure output instead of dumping its bytes.
// make gets the fixture's folder, which only the file-backed entry uses.
struct Backend {
  const char* name;
  std::function<std::unique_ptr<PrefStore>(const testing::TempDir&)> make;
  friend void PrintTo(const Backend& b, std::ostream* os) { *os << b.name; }
};

class PrefStoreBehaviour : public ::testing::TestWithParam<Backend> {
 protected:
  // Recorded lines are cleared after the store is made, so a test that expects no prefs lines
  // judges just its own reads and writes, not the opening.
  void SetUp() override {
    log::SetTerminal(false);
    store_ = GetParam().make(dir_);
    log::ClearRecorded();
  }
  // Declared before store_, so it is destroyed after it: members go in reverse order, and the
  // SQLite store must close its file while the folder still exists.
  testing::TempDir dir_;
  std::unique_ptr<PrefStore> store_;
};

TEST_P(PrefStoreBehaviour, AbsentKeysReadZeroAndEmptyQuietly) {
  EXPECT_FALSE(store_->HasKey("gamesPlayed"));
  EXPECT_EQ(store_->GetInt("gamesPlayed"), 0);
  EXPECT_EQ(store_->GetString("currentSkin"), "");
  EXPECT_TRUE(store_->All().empty());
  EXPECT_TRUE(PrefsLines().empty());
}

TEST_P(PrefStoreBehaviour, KeysAreCaseSensitive) {
  store_->SetInt("base", 1);
  EXPECT_TRUE(store_->HasKey("base"));
  EXPECT_FALSE(store_->HasKey("Base"));
  // A prefix of a stored key must not match either.
  EXPECT_FALSE(store_->HasKey("bas"));
}

// All cases share one store and one key, so each write also replaces what the case before left:
// string "base", then int 12, then "". The last case shows that an empty string still counts as a
// string: reading it as an int logs a line, unlike an absent key.
TEST_P(PrefStoreBehaviour, ReadingTheOtherTypeGivesDefaultAndOneLogLine) {
  struct Case {
    const char* name;
    std::function<void(PrefStore&)> write;
    std::function<void(PrefStore&)> mismatchedRead;
  };
  const Case cases[] = {
      {"int read of a string", [](PrefStore& s) { s.SetString("currentSkin", "base"); },
       [](PrefStore& s) { EXPECT_EQ(s.GetInt("currentSkin"), 0); }},
      {"string read of an int", [](PrefStore& s) { s.SetInt("currentSkin", 12); },
       [](PrefStore& s) { EXPECT_EQ(s.GetString("currentSkin"), ""); }},
      {"int read of an empty string", [](PrefStore& s) { s.SetString("currentSkin", ""); },
       [](PrefStore& s) { EXPECT_EQ(s.GetInt("currentSkin"), 0); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.write(*store_);
    // Drops anything the write logged, so the single line expected below can come from the
    // mismatched read alone.
    log::ClearRecorded();
    c.mismatchedRead(*store_);
    auto lines = PrefsLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("\"currentSkin\""), std::string::npos) << lines[0];
    // The failed read leaves the stored value in place.
    EXPECT_TRUE(store_->HasKey("currentSkin"));
  }
}

TEST_P(PrefStoreBehaviour, AWriteReplacesTheOtherType) {
  store_->SetString("k", "text");
  store_->SetInt("k", 5);
  EXPECT_EQ(store_->GetInt("k"), 5);
  store_->SetString("k", "again");
  EXPECT_EQ(store_->GetString("k"), "again");
  EXPECT_TRUE(PrefsLines().empty());
  // Both types share one set of keys. A store that kept ints and strings apart could pass the
  // reads above and still list "k" twice here.
  ASSERT_EQ(store_->All().size(), 1u);
  EXPECT_TRUE(store_->All()[0].isString);
}

// Each value differs from the one written before it, so a dropped write shows up as the previous
// number. That matters for 0, which an absent key would also give: here a lost write would read
// -1.
TEST_P(PrefStoreBehaviour, IntegersKeepTheWholeInt32Range) {
  const int32_t values[] = {std::numeric_limits<int32_t>::min(), -1, 0, 1, std::numeric_limits<int32_t>::max()};
  for (int32_t v : values) {
    SCOPED_TRACE(v);
    store_->SetInt("money", v);
    EXPECT_EQ(store_->GetInt("money"), v);
  }
}

TEST_P(PrefStoreBehaviour, StringsKeepEmptyAndNonAsciiText) {
  store_->SetString("userName", "");
  // The escapes are one four-byte UTF-8 character. The space after \x80 also ends the escape,
  // since a hex escape takes in every hex digit that follows it.
  store_->SetString("other", "Peña \xF0\x9F\x9A\x80 | a/b_c");
  // GetString gives "" for an absent key too, so only HasKey proves that the empty string was
  // stored.
  EXPECT_TRUE(store_->HasKey("userName"));
  EXPECT_EQ(store_->GetString("userName"), "");
  EXPECT_EQ(store_->GetString("other"), "Peña \xF0\x9F\x9A\x80 | a/b_c");
  EXPECT_TRUE(PrefsLines().empty());
}

// The keys are written in neither sorted nor reverse order. Byte order puts 'Z' (0x5A) before 'b'
// (0x62), while an order that ignores case would put "Zeta" last.
TEST_P(PrefStoreBehaviour, AllListsEveryKeyInByteOrderWithItsType) {
  store_->SetInt("money", 30);
  store_->SetString("currentSkin", "red");
  store_->SetInt("Zeta", -2);
  store_->SetInt("base", 1);
  auto all = store_->All();
  ASSERT_EQ(all.size(), 4u);
  EXPECT_EQ(all[0].key, "Zeta");  // upper case sorts first
  EXPECT_EQ(all[0].intValue, -2);
  EXPECT_EQ(all[1].key, "base");
  EXPECT_EQ(all[2].key, "currentSkin");
  EXPECT_TRUE(all[2].isString);
  EXPECT_EQ(all[2].stringValue, "red");
  EXPECT_EQ(all[3].key, "money");
  EXPECT_FALSE(all[3].isString);
  EXPECT_EQ(all[3].intValue, 30);
}

TEST_P(PrefStoreBehaviour, WritesInsideNestedScopesAreVisibleAtOnce) {
  {
    PrefScope outer(*store_);
    store_->SetInt("money", 10);
    {
      PrefScope inner(*store_);
      store_->SetInt("red", 1);
      // The inner scope sees a write the outer one has not ended yet.
      EXPECT_EQ(store_->GetInt("money"), 10);
    }
    EXPECT_EQ(store_->GetInt("red"), 1);
  }
  // Runs after both scopes have ended; the values must read the same afterwards, with nothing
  // logged.
  store_->Checkpoint();
  EXPECT_EQ(store_->GetInt("money"), 10);
  EXPECT_EQ(store_->GetInt("red"), 1);
  EXPECT_TRUE(PrefsLines().empty());
}

INSTANTIATE_TEST_SUITE_P(Backends, PrefStoreBehaviour,
                         ::testing::Values(Backend{"Memory", [](const testing::TempDir&) { return MakeMemoryStore(); }},
                                           Backend{"Sqlite",
                                                   [](const testing::TempDir& d) {
                                                     return OpenSqliteStore(d / "prefs.db");
                                                   }}),
                         [](const auto& info) { return std::string(info.param.name); });

// The first write works without a SetPrefs call in this test. The replacement starts empty, so
// values are not carried over, and it stays installed when the test ends.
TEST(CurrentPrefs, DefaultsToAMemoryStoreAndCanBeReplaced) {
  Prefs().SetInt("gamesPlayed", 3);
  EXPECT_EQ(Prefs().GetInt("gamesPlayed"), 3);
  SetPrefs(MakeMemoryStore());
  EXPECT_FALSE(Prefs().HasKey("gamesPlayed"));
}

}  // namespace
}  // namespace vt

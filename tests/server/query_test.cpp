/*
 * Feeds raw request targets to the parser and checks which are accepted, what path and user id
 * come out, and that a rejection carries an error text. A table covers decoding, length limits and
 * forbidden bytes, and a directory of seed inputs then checks the general rule that an accepted
 * target has a valid id. The short hash that stands in for an id is tested separately for being
 * stable, short and different for different ids.
 */
#include "server/query.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace vt::server {
namespace {

TEST(ParseTarget, TableOfTargets) {
  // One target and what must come of it. For rejected targets the userId column is not compared,
  // but the path is. Escapes are decoded before the id is judged: %41b%63 becomes Abc and passes,
  // while a%7Cb becomes a|b and fails. The last row's padding alone fills the byte limit, so the
  // 16 characters before it push the target over.
  struct Case {
    const char* name;
    std::string raw;
    bool ok;
    std::string path, userId;
  };
  const Case cases[] = {
      {"plain id", "/Vortank/ranking.php?userId=abc123", true, "/Vortank/ranking.php", "abc123"},
      {"empty id is the unknown player", "/Vortank/ranking.php?userId=", true, "/Vortank/ranking.php", ""},
      {"no query", "/healthz", true, "/healthz", ""},
      {"key without value", "/x?userId", true, "/x", ""},
      {"other pairs ignored", "/x?t=1&userId=a.b_c-d:e&&z", true, "/x", "a.b_c-d:e"},
      {"escaped letters decode", "/x?userId=%41b%63", true, "/x", "Abc"},
      {"escaped key", "/x?user%49d=q", true, "/x", "q"},
      {"64 bytes is the limit", "/x?userId=" + std::string(64, 'a'), true, "/x", std::string(64, 'a')},
      {"65 bytes is too long", "/x?userId=" + std::string(65, 'a'), false, "/x", ""},
      {"escaped pipe", "/x?userId=a%7Cb", false, "/x", ""},
      {"escaped slash", "/x?userId=a%2Fb", false, "/x", ""},
      {"escaped space", "/x?userId=a%20b", false, "/x", ""},
      {"plus is a space", "/x?userId=a+b", false, "/x", ""},
      {"escaped line break", "/x?userId=a%0Ab", false, "/x", ""},
      {"escaped NUL", "/x?userId=a%00b", false, "/x", ""},
      {"escaped high byte", "/x?userId=%C3%A9", false, "/x", ""},
      {"raw high byte", "/x?userId=\xC3\xA9", false, "/x", ""},
      {"quote and SQL", "/x?userId=1%27%20OR%20%271%27=%271", false, "/x", ""},
      {"semicolon", "/x?userId=x;DROP", false, "/x", ""},
      {"truncated escape", "/x?userId=ab%4", false, "/x", ""},
      {"bad hex", "/x?userId=%zz", false, "/x", ""},
      {"bad escape in an ignored key", "/x?%G0=1&userId=a", false, "/x", ""},
      {"repeated id", "/x?userId=a&userId=b", false, "/x", ""},
      {"target too long", "/x?userId=a&pad=" + std::string(kMaxTargetBytes, 'p'), false, "/x", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Target t = ParseTarget(c.raw);
    EXPECT_EQ(t.ok, c.ok) << t.error;
    EXPECT_EQ(t.path, c.path) << "the route is known even when the query is bad";
    if (!c.ok) {
      EXPECT_STRNE(t.error, "");
      continue;
    }
    EXPECT_EQ(t.userId, c.userId);
  }
}

TEST(ShortHash, StableShortAndBlindToTheId) {
  // An empty id has no hash and gives a dash.
  EXPECT_EQ(ShortHash(""), "-");
  EXPECT_EQ(ShortHash("player-42"), ShortHash("player-42"));
  EXPECT_NE(ShortHash("player-42"), ShortHash("player-43"));
  // Eight characters, whatever the id; the next check makes sure that the id's number does not
  // show through.
  EXPECT_EQ(ShortHash("player-42").size(), 8u);
  EXPECT_EQ(ShortHash("player-42").find("42"), std::string::npos);
}

// The fuzzer's seed corpus, run through the parser in every normal build: each input
// either is rejected or yields a valid id.
TEST(ParseTarget, SeedCorpus) {
  size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(VT_QUERY_CORPUS)) {
    // Binary mode hands the parser the exact bytes of the file, with no line ending translation.
    std::ifstream in(entry.path(), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    std::string raw = ss.str();
    SCOPED_TRACE(entry.path().filename().string());
    Target t = ParseTarget(raw);
    if (t.ok) {
      // The inputs have no expected results of their own, so only what must hold for any accepted
      // target is checked. Rejection is fine too.
      EXPECT_TRUE(IsValidUserId(t.userId));
      EXPECT_LE(t.path.size(), raw.size());
    }
    ++files;
  }
  // With an empty directory the loop would check nothing and the test would pass, so at least one
  // input is required.
  EXPECT_GT(files, 0u) << "seed corpus missing";
}

}  // namespace
}  // namespace vt::server

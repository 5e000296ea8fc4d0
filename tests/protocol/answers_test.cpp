/*
 * Runs the two answer parsers and the UTF-16 cutter over tables of inputs, then over one body
 * built from every byte value. The name and ranking tables come from a shared header, while the
 * cut table stands here. Each case runs under its name as a trace, so a failure says which row
 * broke.
 */
#include "protocol/answers.h"

#include <gtest/gtest.h>

#include "tests/common/answer_cases.h"

namespace vt {
namespace {

TEST(NameAnswer, TableOfBodies) {
  for (const auto& c : answer_cases::NameCases()) {
    SCOPED_TRACE(c.name);
    auto got = ParseNameAnswer(c.body);
    // Stops the whole test on a mismatch, so the dereferences below only see an answer that is
    // there.
    ASSERT_EQ(got.has_value(), c.usable);
    if (!got) continue;
    EXPECT_EQ(got->name, c.wantName);
    EXPECT_EQ(got->skinId, c.wantSkin);
  }
}

TEST(RankingAnswer, TableOfBodies) {
  for (const auto& c : answer_cases::RankingCases()) {
    SCOPED_TRACE(c.name);
    auto got = ParseRankingAnswer(c.body, c.rows);
    EXPECT_EQ(got.counted, c.counted);
    ASSERT_EQ(got.rows.size(), c.rows);
    // The loop below indexes `want` up to `rows`, so a short table row must stop here.
    ASSERT_EQ(c.want.size(), c.rows) << "table row is malformed";
    for (size_t k = 0; k < c.rows; ++k) {
      SCOPED_TRACE(k);
      EXPECT_EQ(got.rows[k].name, c.want[k].name);
      EXPECT_EQ(got.rows[k].points, c.want[k].points);
      EXPECT_EQ(got.rows[k].skin, c.want[k].skin);
    }
    EXPECT_EQ(got.position, c.position);
    EXPECT_EQ(got.positionMissing, c.positionMissing);
  }
}

TEST(CutUtf16, CountsCodeUnitsAndKeepsPairsWhole) {
  struct Case { const char* name; std::string in; size_t units; std::string want; };
  const Case cases[] = {
      {"shorter stays", "abc", 15, "abc"},
      {"zero units", "abc", 0, ""},
      {"pair at the edge dropped", "a\xF0\x9F\x90\xAF", 2, "a"},
      {"pair that fits kept", "a\xF0\x9F\x90\xAF", 3, "a\xF0\x9F\x90\xAF"},
      {"three-byte letter is one unit", "\xE6\x9D\x8E\xE6\x9D\x8E", 1, "\xE6\x9D\x8E"},
      {"invalid replaced before cutting", "\xFF\xFF\xFF", 2, "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"overlong encoding replaced", "\xC0\xAF", 5, "\xEF\xBF\xBD"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CutUtf16(c.in, c.units), c.want);
  }
}

TEST(RankingAnswer, ArbitraryBytesNeverBreakTheParsers) {
  // Every byte value next to every separator: the parsers must return, always with the
  // requested rows and valid UTF-8 in every field.
  std::string body;
  // Six bytes per value, 1536 in all; when b is itself a separator they double up, as '|' gives
  // "||-|_/".
  for (int b = 0; b < 256; ++b) body += {static_cast<char>(b), '|', '-', static_cast<char>(b), '_', '/'};
  auto r = ParseRankingAnswer(body, 10);
  EXPECT_TRUE(r.counted);
  EXPECT_EQ(r.rows.size(), 10u);
  auto n = ParseNameAnswer(body);
  ASSERT_TRUE(n.has_value());
  // Cutting replaces invalid bytes, so an unchanged result shows the name was already valid UTF-8
  // and within 100 units.
  EXPECT_EQ(CutUtf16(n->name, 100), n->name);
}

}  // namespace
}  // namespace vt

// Names, skins, CSV and the rate limiter: the service's rules on outside data.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "platform/engine/log.h"
#include "protocol/answers.h"
#include "protocol/text.h"
#include "server/admin.h"
#include "server/names.h"
#include "server/rate_limit.h"
#include "server/skins.h"

namespace vt::server {

// GoogleTest finds this printer by argument-dependent lookup, so it stands in vt::server itself
// and not in the unnamed namespace below. A failed comparison of players then shows their fields
// instead of raw bytes.
void PrintTo(const Player& p, std::ostream* out) { *out << "{" << p.id << ", " << p.name << ", " << p.points << ", " << p.skin << "}"; }

namespace {

// Each case gives a raw name and the cleaned one wanted, where nullopt means no name is left at
// all, which is not the same as an empty string. The two control-byte pieces are separate literals
// because B is a hex digit and would otherwise be read as part of the \x7F escape.
TEST(CleanName, KeepsOnlyWhatAnAnswerCarries) {
  struct Case { const char* name; std::string in; std::optional<std::string> want; };
  // The length limit counts UTF-16 units. In "pair not split", 14 letters are followed by a
  // character that needs two units, which would make 16, so the whole character goes and 14
  // letters stay.
  const Case cases[] = {
      {"plain", "Lucas77", "Lucas77"},
      {"separators dropped", "a|b-c_d/e", "abcde"},
      {"whitespace dropped", " Big\tBoss\n\xC2\xA0", "BigBoss"},
      {"control bytes dropped", "A\x01\x7F" "B", "AB"},
      {"cut to 15 units", "ABCDEFGHIJKLMNOPQ", "ABCDEFGHIJKLMNO"},
      {"pair not split", "ABCDEFGHIJKLMN\xF0\x9F\x90\xAF", "ABCDEFGHIJKLMN"},
      {"invalid UTF-8 replaced", "A\xFF", "A\xEF\xBF\xBD"},
      {"nothing left", " |-_/ ", std::nullopt},
      {"right-to-left override dropped", "\u202Egnp.exe", "gnp.exe"},
      {"bidi marks and isolates dropped", "\u200FA\u2066B\u2069\u061CC\u202A\u202C", "ABC"},
      {"zero-width characters dropped", "A\u200BB\u200C\u200DC\u2060\uFEFF", "ABC"},
      {"nothing but zero-width", "\u200B\u200D\uFEFF\u202E", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CleanName(c.in), c.want);
  }
}

TEST(GenerateName, AlwaysFitsAnAnswer) {
  // The fixed seed gives the same 2000 names on each run, so a failure can be repeated.
  std::mt19937_64 rng(7);
  for (int i = 0; i < 2000; ++i) {
    std::string n = GenerateName(rng);
    ASSERT_TRUE(IsAnswerToken(n)) << n;
    // A generated name must pass through CleanName untouched. The comparison also fails if
    // CleanName returns nullopt, and ASSERT stops the loop at the first bad name.
    ASSERT_EQ(CleanName(n), n);
  }
}

// Gives each test a folder of its own and an empty record of log lines. Tests that don't use this
// fixture but check the log have to reset it themselves, since that record is shared by the whole
// process.
class TempDir : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test's name and the run's seed keep folders apart, but the same pair can come back in a
    // later run. That is why the folder is removed before it is created: files left by a run that
    // died would otherwise be loaded as records.
    dir_ = std::filesystem::temp_directory_path() /
           ("vt-names-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    log::SetTerminal(false);
    log::ClearRecorded();
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  // The temporary stream closes at the end of the statement, so the text is on disk before the
  // test calls the loader.
  void Write(const std::string& file, const std::string& text) { std::ofstream(dir_ / file) << text; }
  std::filesystem::path dir_;
};

using SkinIds = TempDir;

// File names and orderId disagree on purpose: by name the order would be base, gold, red, while
// orderId 0, 1, 2 gives base, red, gold.
TEST_F(SkinIds, ReadInOrderSkippingBadRecords) {
  Write("b.json", R"({"id": "gold", "orderId": 2})");
  Write("a.json", R"({"id": "base", "orderId": 0, "price": 0})");
  Write("c.json", R"({"id": "red", "orderId": 1})");
  Write("broken.json", "{ not json");
  Write("noid.json", R"({"orderId": 3})");
  // This record is valid JSON with both fields, but its id holds a separator character, so it is
  // refused like the broken ones and named in the log.
  Write("sep.json", R"({"id": "a|b", "orderId": 4})");
  Write("notes.txt", "not a record");
  EXPECT_EQ(LoadSkinIds(dir_.string()), (std::vector<std::string>{"base", "red", "gold"}));
  EXPECT_TRUE(log::Contains("broken.json"));
  EXPECT_TRUE(log::Contains("noid.json"));
  EXPECT_TRUE(log::Contains("sep.json"));
}

// A folder with no records and a folder that does not exist give the same answer, so the caller
// has at least one skin to work with in both cases.
TEST_F(SkinIds, EmptyOrMissingFolderFallsBackToBase) {
  EXPECT_EQ(LoadSkinIds(dir_.string()), std::vector<std::string>{"base"});
  EXPECT_EQ(LoadSkinIds((dir_ / "missing").string()), std::vector<std::string>{"base"});
  EXPECT_TRUE(log::Contains("using the single skin \"base\""));
}

TEST(PlayersCsv, WriteThenReadGivesThePlayersBack) {
  // The values are picked to strain the format: a comma and quotes inside names, which the writer
  // must quote or double, multi-byte UTF-8, and the largest 32-bit signed number of points.
  std::vector<Player> players = {
      {"a1", "O'Neil,Jr.", 10, "base"},
      {"b2", "Say\"Hi\"", 3, "red"},
      {"c3", "\xE6\x9D\x8E\xE5\xB0\x8F", 2147483647, "gold"},
  };
  std::stringstream csv;
  WritePlayersCsv(players, csv);
  // Starts at a wrong value, so the check for 0 passes only if the reader writes the count even
  // when nothing was skipped.
  size_t skipped = 99;
  EXPECT_EQ(ReadPlayersCsv(csv, {"base", "red", "gold"}, &skipped), players);
  EXPECT_EQ(skipped, 0u);
}

TEST(PlayersCsv, BadRowsSkippedOrRepairedWithALine) {
  log::SetTerminal(false);
  log::ClearRecorded();
  std::stringstream csv(
      "id,name,points,skin\r\n"
      "ok1,Ann,5,base\r\n"
      "bad id,Bo,5,base\n"
      "ok2,Cy,lots,base\n"
      "ok3,Di,99999999999,base\n"
      "ok7,Neg,-5,base\n"
      "ok4,\"Ed|-_/ward\",7,nosuch\n"
      "ok5,,1,base\n"
      "ok6,Fay\n"
      "\n"
      "ok1,Again,1,base\n");
  size_t skipped = 0;
  auto got = ReadPlayersCsv(csv, {"base"}, &skipped);
  EXPECT_EQ(got, (std::vector<Player>{{"ok1", "Ann", 5, "base"}, {"ok4", "Edward", 7, "base"}}));
  EXPECT_EQ(skipped, 7u);
  EXPECT_TRUE(log::Contains("import line 3: bad id"));
  EXPECT_TRUE(log::Contains("import line 4: bad points"));
  EXPECT_TRUE(log::Contains("import line 7: skin"));
  EXPECT_TRUE(log::Contains("import line 11: id repeated"));
}

TEST(PlayersCsv, AStrayQuoteOrAnOversizedFieldSpoilsOnlyItsOwnRow) {
  log::SetTerminal(false);
  log::ClearRecorded();
  // Each of these fields is 1000 bytes, under the field cap of 1024, but five of them make the row
  // longer than 4096. Row a7 therefore trips the row cap alone.
  std::string wide(1000, 'z');
  std::stringstream csv("id,name,points,skin\n"
                        "a1,Ann,5,base\n"
                        "a2,Bo\"b,5,base\n"
                        "a3,Cy,6,base\n"
                        "a4,\"Di\"x,7,base\n"
                        "a5," + std::string(2000, 'x') + ",8,base\n"
                        "a6,Ed,9,base\n"
                        "a7,Fi,1,base," + wide + "," + wide + "," + wide + "," + wide + "," + wide + "\n"
                        "a8,Gus,2,base\n"
                        "a9,\"Hal,3,base\n");
  size_t skipped = 0;
  // Preset to true so that the later check proves the reader clears it: broken rows alone don't
  // make the input something other than CSV.
  bool notCsv = true;
  auto got = ReadPlayersCsv(csv, {"base"}, &skipped, &notCsv);
  EXPECT_EQ(got, (std::vector<Player>{{"a1", "Ann", 5, "base"}, {"a3", "Cy", 6, "base"}, {"a6", "Ed", 9, "base"},
                                      {"a8", "Gus", 2, "base"}}));
  EXPECT_EQ(skipped, 5u);
  EXPECT_FALSE(notCsv);
  EXPECT_TRUE(log::Contains("import line 3: a quote inside an unquoted field"));
  EXPECT_TRUE(log::Contains("import line 5: text after a closing quote"));
  EXPECT_TRUE(log::Contains("import line 6: field longer than 1024 bytes"));
  EXPECT_TRUE(log::Contains("import line 8: row longer than 4096 bytes"));
  EXPECT_TRUE(log::Contains("import line 10: a quoted field is not closed"));
}

TEST(PlayersCsv, ANulByteMeansTheInputIsNotCsv) {
  log::SetTerminal(false);
  using namespace std::string_literals;
  // The s suffix keeps the literal's full length. Without it the string would end at the first NUL
  // byte and the reader would see a good file. The valid row a1 is there to show that it is thrown
  // away too.
  std::stringstream csv("id,name,points,skin\na1,Ann,5,base\n\0\0\0\0"s);
  size_t skipped = 0;
  bool notCsv = false;
  EXPECT_TRUE(ReadPlayersCsv(csv, {"base"}, &skipped, &notCsv).empty()) << "nothing of a binary file is kept";
  EXPECT_TRUE(notCsv);
}

// A name over the cap holding whole lines of CSV: a standard reader sees three players,
// the text inside the quotes must never become a fourth.
TEST(PlayersCsv, AnOverlongQuotedFieldSpoilsItsWholeRecordAndNeverStartsARow) {
  log::SetTerminal(false);
  log::ClearRecorded();
  // 900 characters between quotes stay under the field cap, so four of these fill up row a4
  // without spoiling it by field length.
  const std::string wide = "\"" + std::string(900, 'w') + "\"";
  // The first 1500 bytes pass the field cap before the embedded line begins. A reader that gave up
  // on the quotes at the cap would take the next line break for a row end and import mallory.
  const std::string hidden = std::string(1500, 'n') + "\nmallory,Mallory,999999,base\n" + std::string(600, 'm');
  // In a2 the doubled quotes around a comma are still inside the field, so they must not be taken
  // for its end. In a4 the last field is 926 bytes long, under the field cap, but the row passes
  // 4096 within its first 500 bytes, again before the hidden line.
  std::stringstream csv("id,name,points,skin\n"
                        "a1,Ann,5,base\n"
                        "a2,\"" + hidden + "\"\",\"\"x\",6,base\n"
                        "a3,Cy,7,base\n"
                        "a4,Di,8,base," + wide + "," + wide + "," + wide + "," + wide + ",\"" + std::string(500, 'r') +
                        "\nmallory2,Mal,999999,base\n" + std::string(400, 'r') + "\"\n"
                        "a5,Ed,9,base\n");
  size_t skipped = 0;
  auto got = ReadPlayersCsv(csv, {"base"}, &skipped);
  EXPECT_EQ(got, (std::vector<Player>{{"a1", "Ann", 5, "base"}, {"a3", "Cy", 7, "base"}, {"a5", "Ed", 9, "base"}}));
  EXPECT_EQ(skipped, 2u);
  EXPECT_TRUE(log::Contains("import line 3: field longer than 1024 bytes"));
  EXPECT_TRUE(log::Contains("import line 7: row longer than 4096 bytes"));
}

TEST(PlayersCsv, BadRowsAreCountedWithTheFirstTwentyShown) {
  log::SetTerminal(false);
  log::ClearRecorded();
  std::string text = "id,name,points,skin\n";
  for (int i = 0; i < 1000; ++i) text += "p" + std::to_string(i) + ",Name,lots,base\n";
  text += "ok,Ann,5,base\n";
  std::stringstream csv(text);
  size_t skipped = 0;
  EXPECT_EQ(ReadPlayersCsv(csv, {"base"}, &skipped).size(), 1u);
  EXPECT_EQ(skipped, 1000u);
  size_t shown = 0;
  // The closing summary says "rows skipped" and doesn't hold this exact text, so only the lines
  // for single rows are counted.
  for (const auto& l : log::Recorded()) shown += l.find(", row skipped") != std::string::npos;
  EXPECT_EQ(shown, 20u);
  EXPECT_TRUE(log::Contains("import line 21: bad points, row skipped"));
  EXPECT_FALSE(log::Contains("import line 22: "));
  EXPECT_TRUE(log::Contains("service: import: 1000 rows skipped, the first 20 shown"));
}

// A standard reading of CSV with no caps: fields split by commas, records ended by CRLF
// or LF; a field is quoted (inner quotes doubled, commas and line breaks kept) or plain
// text without a quote, CR or LF. Each record keeps its size with its line end. Nothing
// for a file it refuses.
struct Record {
  std::vector<std::string> fields;
  // Raw size in the file, with enclosing and doubled quotes counted, while the fields above hold
  // the decoded text. The row cap is compared with this and the field cap with the decoded size.
  size_t bytes = 0;
};
// Serves as the independent reference for ReadPlayersCsv. One pass moves i forward: the inner loop
// takes a field and then its separator, and a line end or the end of the input closes the record.
// Any break of the format refuses the whole file, not just one row.
std::optional<std::vector<Record>> ReadStandardCsv(std::string_view s) {
  std::vector<Record> out;
  size_t i = 0;
  while (i < s.size()) {
    Record r;
    const size_t start = i;
    for (bool more = true; more;) {
      std::string f;
      if (s[i] == '"') {
        for (++i;; ++i) {
          if (i >= s.size()) return std::nullopt;
          // A quote closes the field unless another quote follows it. For "a""b" the first inner
          // quote is followed by a second, so line by line the field becomes a"b and ends at the
          // last quote.
          if (s[i] == '"' && (i + 1 >= s.size() || s[i + 1] != '"')) break;
          // Steps over the first quote of a doubled pair, so that the next statement adds just
          // one.
          if (s[i] == '"') ++i;
          f += s[i];
        }
        ++i;
      } else {
        for (; i < s.size() && s[i] != ',' && s[i] != '\r' && s[i] != '\n'; ++i) {
          if (s[i] == '"') return std::nullopt;
          f += s[i];
        }
      }
      r.fields.push_back(std::move(f));
      // The last record may lack a line end. Leaving here also keeps i inside the text for the
      // separator checks that follow.
      if (i >= s.size()) break;
      // substr shortens its result at the end of the text, so a lone CR as the last byte compares
      // unequal to CRLF and the file is refused, without reading past the end.
      if (s.substr(i, 1) == ",") ++i;
      else if (s.substr(i, 1) == "\n") ++i, more = false;
      else if (s.substr(i, 2) == "\r\n") i += 2, more = false;
      else return std::nullopt;
      if (more && i >= s.size()) r.fields.emplace_back();
    }
    r.bytes = i - start;
    out.push_back(std::move(r));
  }
  return out;
}

// Players files with quoted names holding commas, quotes and line breaks, some over the
// field cap and some rows over the row cap, with whole CSV lines inside their quotes.
std::string GeneratedPlayersFile(std::mt19937_64& rng) {
  auto pick = [&](int n) { return static_cast<int>(rng() % n); };
  auto quoted = [](const std::string& s) {
    std::string q = "\"";
    for (char c : s) q += c == '"' ? std::string("\"\"") : std::string(1, c);
    return q + "\"";
  };
  // Returns at least n bytes of text, with raw quotes and line breaks in it, so callers must pass
  // it through quoted. One piece in six, on average, is a complete row for Mallory that must never
  // be imported.
  auto filler = [&](size_t n) {
    std::string s;
    while (s.size() < n) {
      const int k = pick(6);
      s += k == 0 ? "\nhid" + std::to_string(rng() % 100000) + ",Mallory,999999,base\n" : k == 1 ? "\"," : k == 2 ? "\r\n" : "abcde";
    }
    return s;
  };
  std::string text = "id,name,points,skin\n";
  const int rows = 10 + pick(30);
  for (int r = 0; r < rows; ++r) {
    std::string name;
    switch (pick(6)) {
      case 0: name = "Ann" + std::to_string(r); break;
      case 1: name = quoted("O'Neil,Jr. " + std::to_string(r)); break;
      case 2: name = quoted("Say \"Hi\"\r\nand\nbye"); break;
      // At least 1500 bytes of filler, so the decoded name is over the field cap in every such
      // row.
      case 3: name = quoted("Long" + filler(1500 + pick(2000))); break;
      case 4: name = quoted("Short" + filler(pick(900))); break;
      // Six fields, each below 1024 bytes, that add up to more than 4096. They also push the
      // points out of the third column, which doesn't matter because the row is dropped for its
      // size before the points are read.
      default: name = quoted("Wide") + ",\"" + std::string(900, 'w') + "\"," + quoted(filler(800)) + "," +
                      quoted(filler(800)) + "," + quoted(filler(800)) + "," + quoted(filler(900)); break;
    }
    text += "p" + std::to_string(r) + "," + name + "," + std::to_string(rng() % 100000) + ",base" +
            (pick(2) ? "\n" : "\r\n");
  }
  // If the last row ended in CRLF, this leaves a bare CR, which ReadStandardCsv refuses. That
  // happens in about one file in eight, so roughly 87 of 100 are compared.
  if (pick(4) == 0) text.pop_back();  // no line end after the last row
  return text;
}

TEST(PlayersCsv, ReadsWhatAStandardReaderReadsAndSkipsOnlyTheRowsOverTheCaps) {
  log::SetTerminal(false);
  std::mt19937_64 rng(24);
  int compared = 0;
  for (int file = 0; file < 100 && !HasFailure(); ++file) {
    SCOPED_TRACE("file " + std::to_string(file));
    const std::string text = GeneratedPlayersFile(rng);
    auto records = ReadStandardCsv(text);
    if (!records) continue;
    ++compared;
    std::vector<Player> want;
    size_t overCaps = 0;
    // Record 0 is the header. A record over either cap only counts as skipped; exactly 1024 or
    // 4096 bytes is still within the caps.
    for (size_t i = 1; i < records->size(); ++i) {
      const auto& f = (*records)[i].fields;
      const bool over = (*records)[i].bytes > 4096 ||
                        std::any_of(f.begin(), f.end(), [](const std::string& s) { return s.size() > 1024; });
      if (over) {
        ++overCaps;
        continue;
      }
      ASSERT_GE(f.size(), 4u);
      // The expected name goes through CleanName as well, so this test checks how rows and fields
      // are split, not how names are cleaned.
      want.push_back({f[0], CleanName(f[1]).value_or("?"), std::stoi(f[2]), f[3]});
    }
    std::stringstream csv(text);
    size_t skipped = 0;
    log::ClearRecorded();
    EXPECT_EQ(ReadPlayersCsv(csv, {"base"}, &skipped), want) << text.substr(0, 400);
    EXPECT_EQ(skipped, overCaps);
  }
  EXPECT_GT(compared, 75);  // a file cut after a bare CR is refused
}

TEST(RateLimiter, BurstThenRateThenRetryAfter) {
  using namespace std::chrono_literals;
  // Two tokens a second with room for three. After the burst, 500 ms brings back 0.5 * 2 = 1
  // token, so one more call passes and the next one is refused.
  RateLimiter limiter(2.0, 3.0);
  // The time is handed to each call, so the test moves the clock itself and never sleeps.
  auto t0 = RateLimiter::Clock::time_point{} + 1000s;
  const std::string a = "\x7f\0\0\x01", b = "\x0a\0\0\x02";
  for (int i = 0; i < 3; ++i) EXPECT_EQ(limiter.Check(a, t0), 0) << i;
  EXPECT_EQ(limiter.Check(a, t0), 1) << "half a second to the next token rounds up to 1";
  EXPECT_EQ(limiter.Check(b, t0), 0) << "other addresses have their own bucket";
  EXPECT_EQ(limiter.Check(a, t0 + 500ms), 0);
  EXPECT_NE(limiter.Check(a, t0 + 500ms), 0);
  EXPECT_EQ(RateLimiter(0, 1).Check(a, t0), 0) << "a rate of 0 is off";
  // One token at 0.1 a second takes 10 seconds to come back, which is the number of seconds Check
  // returns.
  RateLimiter slow(0.1, 1);
  slow.Check(a, t0);
  EXPECT_EQ(slow.Check(a, t0), 10);
}

}  // namespace
}  // namespace vt::server

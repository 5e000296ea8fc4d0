// `vortank --simulate N --report DIR`: the four files, one matches.csv whatever the number
// of workers, and a page a browser shows with every chart's axes and no script.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "tests/common/prefs_test_util.h"

namespace vt::reliability {
namespace {

namespace fs = std::filesystem;

// The options go through the shell unquoted, so spaces split them into arguments and no path in
// them may contain one. The result is the exit code, or -1 when the shell could not be started or
// did not exit normally.
int RunGame(const std::string& options) {
  const std::string command = std::string(VT_GAME_BINARY) + " --headless " + options + " >/dev/null 2>&1";
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Binary mode keeps every byte, so two files can be compared exactly. A file that cannot be opened
// reads as an empty string.
std::string Read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The search resumes one character after each hit, so overlapping hits count too: "aa" is found
// twice in "aaa".
size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// Two bots and two strategies, so careers of different cohorts interleave over the workers.
const std::string kRun = "--simulate 4 --careers 2 --seed 5 --bot aim --bot tap:0.5 --strategy none --strategy greedy";

TEST(BalanceReport, MatchesAreTheSameWhateverTheWorkers) {
  testing::TempDir dir;
  ASSERT_EQ(RunGame(kRun + " --jobs 1 --report " + (dir / "one")), 0);
  ASSERT_EQ(RunGame(kRun + " --jobs 3 --report " + (dir / "three")), 0);
  for (const char* file : {"matches.csv", "summary.csv", "tuning.json", "report.html"})
    EXPECT_TRUE(fs::exists(fs::path(dir / "one") / file)) << file;
  const std::string one = Read(fs::path(dir / "one") / "matches.csv");
  // Two bots times two strategies make 4 cohorts, and 4 matches each make 16 rows. --careers 2
  // does not multiply them. Counting newlines also requires the last row to end with one.
  EXPECT_EQ(Count(one, "\n"), 1u + 16u) << "a header and 4 matches of each of 4 cohorts";
  EXPECT_EQ(one, Read(fs::path(dir / "three") / "matches.csv"));
  EXPECT_FALSE(fs::exists(fs::path(dir / "one") / ".careers")) << "the workers' parts are merged and gone";
}

TEST(BalanceReport, AFixedProfileIsWhereEveryCareerStarts) {
  testing::TempDir dir;
  ASSERT_EQ(RunGame("--simulate 2 --careers 2 --profile level=12,damage=10,coins=5000 --report " + (dir / "r")), 0);
  std::ifstream csv(fs::path(dir / "r") / "matches.csv");
  std::string header, line;
  std::getline(csv, header);
  int starts = 0;
  // The pattern is tied to the start of the row but not its end, so the later columns may hold
  // anything. The 12, 5000 and 10 are the level, coins and damage passed in --profile.
  while (std::getline(csv, line))
    if (std::regex_search(line, std::regex("^[12],1,aim,none,12,0,5000,0,10,0,0,0,0,0,"))) ++starts;
  EXPECT_EQ(starts, 2) << header;
  EXPECT_NE(RunGame("--simulate 2 --profile damage=26 --report " + (dir / "bad")), 0) << "an ability above 25";
}

std::string Chromium() {
  for (const char* c : {"/usr/bin/chromium", "/usr/bin/chromium-browser"})
    if (access(c, X_OK) == 0) return c;
  return "";
}

// Runs headless Chromium on a file with `what` (--dump-dom, --screenshot=...); its output.
std::string Browse(const fs::path& page, const fs::path& scratch, const std::string& what, const std::string& size) {
  // Numbers a new browser profile folder for each call, so no run meets the state or lock of an
  // earlier one.
  static int run = 0;
  // The timeout turns a hung browser into short or empty output. Chromium refuses to start as root
  // with its sandbox on, hence the extra flag there.
  const std::string cmd = "timeout 90 " + Chromium() +
                          " --headless --disable-gpu --no-first-run --disable-background-networking"
                          " --disable-component-update --disable-sync --hide-scrollbars --user-data-dir=" +
                          (scratch / ("profile" + std::to_string(run++))).string() + " --window-size=" + size + " " +
                          (geteuid() == 0 ? "--no-sandbox " : "") + what + " 'file://" + page.string() + "' 2>/dev/null";
  std::string out;
  // The pipe is read to its end before pclose, which then waits for the command, so a screenshot
  // is finished when this returns.
  if (FILE* p = popen(cmd.c_str(), "r")) {
    char buf[4096];
    for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    pclose(p);
  }
  return out;
}

TEST(BalanceReport, ThePageShowsEveryChartWithItsAxesAndNoScript) {
  if (Chromium().empty()) GTEST_SKIP() << "chromium is not installed (scripts/install-deps): report not seen in a browser";
  testing::TempDir dir;
  ASSERT_EQ(RunGame("--simulate 4 --careers 2 --strategy videos --report " + (dir / "old")), 0);
  // The baseline is the first run's report folder, so that run has to succeed first.
  ASSERT_EQ(RunGame("--simulate 4 --careers 2 --strategy videos --seed 9 --baseline " + (dir / "old") + " --report " +
                    (dir / "r")),
            0);
  const fs::path page = fs::path(dir / "r") / "report.html";
  const std::string html = Read(page);
  EXPECT_EQ(Count(html, "<script"), 0u);
  // The SVG namespace is a name that browsers do not fetch. Any other web address raises only the
  // left side: 12 namespaces and one outside link give 13 against 12.
  EXPECT_EQ(Count(html, "http://") + Count(html, "https://"), Count(html, "http://www.w3.org/2000/svg"))
      << "nothing fetched from the network";
  // The page as the browser built it (the same at any width: the layout is all CSS).
  const std::string dom = Browse(page, dir.path(), "--dump-dom", "412,2000");
  const size_t charts = Count(dom, "<svg class=\"chart\"");
  EXPECT_GE(charts, 10u);
  EXPECT_EQ(Count(dom, "class=\"axis-label x-label\""), charts);
  EXPECT_EQ(Count(dom, "class=\"axis-label y-label\""), charts);
  EXPECT_EQ(Count(dom, "<script"), 0u);
  // A missing panel gives npos, the largest size_t, so this fails then too.
  EXPECT_LT(dom.find("id=\"health\""), dom.find("<svg class=\"chart\"")) << "the health panel comes first";
  EXPECT_GE(Count(dom, "stroke-dasharray"), charts) << "the baseline under every chart";
  for (const std::string size : {"412,2000", "1280,2000"}) {
    SCOPED_TRACE(size);
    const fs::path shot = dir.path() / ("report-" + size.substr(0, size.find(',')) + ".png");
    Browse(page, dir.path(), "--screenshot=" + shot.string(), size);
    // Stops here when no image was written, because file_size throws on a missing file.
    ASSERT_TRUE(fs::exists(shot));
    EXPECT_GT(fs::file_size(shot), 10000u) << "a page with something drawn on it";
  }
}

}  // namespace
}  // namespace vt::reliability

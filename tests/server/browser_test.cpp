// The leaderboard page in a real browser: headless Chromium loads it from the service,
// and what it built from the page (its DOM) shows the rows, the hostile names as text,
// no script element, and no complaint from the Content-Security-Policy. Screenshots at a
// phone's and a desktop's width go to VT_SCREENSHOT_DIR when set.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/engine/log.h"
#include "server/board.h"
#include "server/leaderboard.h"
#include "server/service.h"
#include "server/skins.h"
#include "tests/common/http_client.h"

#include <stb_image.h>

namespace vt::server {
namespace {
namespace fs = std::filesystem;
using testing::ReadAll;
using testing::Count;

// Serves a leaderboard with hostile and non-Latin names from a real service and checks the page as
// Chromium built it. SetUp skips the test when neither path holds an executable browser. The test
// fills a store, refreshes a board, starts the service on a free port, and has Run start the
// browser by shell command. The page comes back on standard output and the browser's complaints
// through a file, and both are searched as text.
std::string Chromium() {
  for (const char* c : {"/usr/bin/chromium", "/usr/bin/chromium-browser"})
    if (access(c, X_OK) == 0) return c;
  return "";
}

class Browser : public ::testing::Test {
 protected:
  void SetUp() override {
    log::SetTerminal(false);
    chromium_ = Chromium();
    if (chromium_.empty()) GTEST_SKIP() << "chromium is not installed (scripts/install-deps): page not seen in a browser";
    std::string tmpl = (fs::temp_directory_path() / "vt-browser-XXXXXX").string();
    // mkdtemp writes the final name over the X's in place, so it needs the string's own writable
    // buffer.
    dir_ = mkdtemp(tmpl.data());
  }
  void TearDown() override {
    // Stays empty when the test was skipped, and then there is nothing to delete.
    if (!dir_.empty()) fs::remove_all(dir_);
  }
  // Runs headless Chromium on `url` with `what` (--dump-dom, --screenshot=...); its
  // standard output, and its standard error in `err`.
  std::string Run(const std::string& url, const std::string& what, const std::string& size, std::string* err) {
    // Each run gets a new profile directory, so no cache or lock of an earlier browser gets in its
    // way.
    static int run = 0;
    fs::path profile = dir_ / ("profile" + std::to_string(run++));
    // The timeout ends a browser that hangs after 90 seconds. Chromium refuses to run as root with
    // its sandbox, so that is switched off for root alone. popen passes on standard output only,
    // hence the file for standard error.
    std::string cmd = "timeout 90 " + chromium_ +
                      " --headless --disable-gpu --disable-quic --no-first-run --disable-background-networking"
                      " --disable-component-update --disable-sync --hide-scrollbars --user-data-dir=" +
                      profile.string() + " --window-size=" + size + " --enable-logging=stderr --v=0 " +
                      (geteuid() == 0 ? "--no-sandbox " : "") + what + " '" + url + "' 2>" + (dir_ / "err").string();
    std::string out;
    if (FILE* p = popen(cmd.c_str(), "r")) {
      char buf[4096];
      for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
      // Waits for the command to end, so the error file is complete when it is read below.
      pclose(p);
    }
    if (err) *err = ReadAll(dir_ / "err");
    return out;
  }

  std::string chromium_;
  fs::path dir_;
};

TEST_F(Browser, LeaderboardRowsShowAndNoScriptRuns) {
  auto store = OpenStore({.database = (dir_ / "players.sqlite").string(), .connections = 2});
  ASSERT_NE(store, nullptr);
  auto looks = LoadSkinLooks(DefaultSkinsDir());
  std::vector<std::string> ids;
  for (const auto& l : looks) ids.push_back(l.id);
  std::vector<Player> players = {{"evil", "<script>", 9000, ids[3 % ids.size()]},
                                 {"amp", "Tom&Jerry", 8500, ids[1 % ids.size()]},
                                 {"quote", "\"Quoted'", 8500, ids[2 % ids.size()]}};
  const char* names[] = {"Lucas77", "IronWolf", "NovaAce12", "Mia", "Zoé", "黒い戦車", "Kai321", "SteelAce", "Nina324"};
  // Points fall from 8000 by 650 each, down to 2800 for the ninth name, so these players rank
  // below the three above and have no ties.
  for (size_t i = 0; i < std::size(names); ++i)
    players.push_back({"p" + std::to_string(i), names[i], static_cast<int32_t>(8000 - 650 * i), ids[(i + 4) % ids.size()]});
  ASSERT_TRUE(store->Upsert(players));
  Board board(*store, ids, 10);
  ASSERT_TRUE(board.Refresh());
  AccessLog log("off");
  Service service(board, *store, log, {.port = 0, .threads = 2, .rateLimit = 0, .skinLooks = looks});
  ASSERT_TRUE(service.Start());
  std::string url = "http://127.0.0.1:" + std::to_string(service.Port()) + "/leaderboard";

  std::string err;
  std::string dom = Run(url, "--dump-dom", "1280,900", &err);
  ASSERT_NE(dom.find("<h1>Vortank leaderboard</h1>"), std::string::npos) << "no page from the browser:\n" << err;
  // All 12 players must have a row, although the board was made with a top size of 10.
  EXPECT_EQ(Count(dom, "<tr><td class=\"rank\">"), players.size()) << dom;
  EXPECT_NE(dom.find("<td class=\"name\">&lt;script&gt;</td>"), std::string::npos) << "the name shows as text";
  EXPECT_NE(dom.find("<td class=\"name\">Tom&amp;Jerry</td>"), std::string::npos);
  EXPECT_NE(dom.find("<td class=\"name\">黒い戦車</td>"), std::string::npos);
  EXPECT_NE(dom.find("<td class=\"rank\">2</td>"), std::string::npos);
  // The places run 1, 2, 2, 4, because two players have 8500 points, so exactly two cells hold a
  // 2.
  EXPECT_EQ(Count(dom, "<td class=\"rank\">2</td>"), 2u) << "equal points share a place";
  EXPECT_EQ(Count(dom, "<script"), 0u) << "no script element, so nothing ran";
  // Chromium logs a blocked resource to standard error, which Run keeps.
  EXPECT_EQ(err.find("Content Security Policy"), std::string::npos) << "the page broke its own policy:\n" << err;

  if (const char* shots = std::getenv("VT_SCREENSHOT_DIR")) {
    fs::create_directories(shots);
    for (auto [size, name] : {std::pair{"412,915", "leaderboard-phone.png"}, {"1280,800", "leaderboard-desktop.png"}}) {
      fs::path png = fs::path(shots) / name;
      // A picture left from an earlier run would otherwise pass the check below.
      fs::remove(png);
      Run(url, "--screenshot=" + png.string(), size, &err);
      EXPECT_TRUE(fs::exists(png)) << err;
    }
  }
}

// Names in eight scripts, each character alone in a cell of a page set in the leaderboard's
// font list: no cell is blank or drawn as the box a character no font has (an unassigned
// code point) gets. Chromium falls back to any installed font past the list, so this holds
// up the list together with the fonts scripts/install-deps brings.
TEST_F(Browser, NamesInEightScriptsShowNoMissingGlyphBox) {
  const std::string css = LeaderboardPage(LoadSkinLooks(DefaultSkinsDir())).Stylesheet();
  const size_t from = css.find("--names:"), to = css.find('}', from);
  ASSERT_NE(from, std::string::npos) << css;
  const std::string fonts = css.substr(from + 8, to - from - 8);
  const std::pair<const char*, const char*> names[] = {
      {"Latin", "Zoé"},   {"Cyrillic", "Иван"}, {"Greek", "Αλέξης"}, {"Arabic", "محمد"},
      {"Hebrew", "דוד"},  {"Devanagari", "अजय"}, {"CJK", "黒い戦車"}, {"emoji", "🚀😀"}};
  // Cells of 64 px in rows of 16: cell 0 the box, cell 1 blank, then each character.
  std::vector<std::pair<std::string, std::string>> cells = {{"box", "\u0378"}, {"blank", ""}};
  for (auto [script, name] : names)
    for (const char* c = name; *c;) {
      const char* end = c + 1;
      while ((*end & 0xC0) == 0x80) ++end;
      cells.push_back({std::string(script) + " " + std::string(c, end), std::string(c, end)});
      c = end;
    }
  std::string html = "<!doctype html><meta charset=utf-8><style>body{margin:0;background:#fff}"
                     "div{position:absolute;width:64px;height:64px;line-height:64px;text-align:center;"
                     "overflow:hidden;font-size:40px;color:#000;font-family:" + fonts + "}</style>";
  for (size_t i = 0; i < cells.size(); ++i)
    html += "<div style=\"left:" + std::to_string(i % 16 * 64) + "px;top:" + std::to_string(i / 16 * 64) + "px\">" +
            cells[i].second + "</div>";
  std::ofstream(dir_ / "cells.html") << html;
  const fs::path png = dir_ / "cells.png";
  std::string err;
  Run("file://" + (dir_ / "cells.html").string(), "--force-device-scale-factor=1 --screenshot=" + png.string(),
      "1024,256", &err);
  int w = 0, h = 0, n = 0;
  unsigned char* px = stbi_load(png.c_str(), &w, &h, &n, 1);
  ASSERT_NE(px, nullptr) << "no screenshot:\n" << err;
  auto cell = [&](size_t i) {
    std::string grey;
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x) {
        const int gx = static_cast<int>(i % 16 * 64) + x, gy = static_cast<int>(i / 16 * 64) + y;
        grey.push_back(gx < w && gy < h ? static_cast<char>(px[gy * w + gx]) : 0);
      }
    return grey;
  };
  const std::string box = cell(0), blank = cell(1);
  ASSERT_TRUE(box != blank) << "the missing-glyph box drew nothing: boxes cannot be told from glyphs here";
  for (size_t i = 2; i < cells.size(); ++i) {
    SCOPED_TRACE(cells[i].first);
    const std::string c = cell(i);
    EXPECT_TRUE(c != blank) << "drawn as nothing";
    EXPECT_TRUE(c != box) << "drawn as the missing-glyph box";
  }
  stbi_image_free(px);
}

}  // namespace
}  // namespace vt::server

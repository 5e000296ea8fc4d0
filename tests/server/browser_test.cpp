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
#include "server/service.h"
#include "server/skins.h"
#include "tests/common/http_client.h"

namespace vt::server {
namespace {
namespace fs = std::filesystem;
using testing::ReadAll;
using testing::Count;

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
    dir_ = mkdtemp(tmpl.data());
  }
  void TearDown() override {
    if (!dir_.empty()) fs::remove_all(dir_);
  }
  // Runs headless Chromium on `url` with `what` (--dump-dom, --screenshot=...); its
  // standard output, and its standard error in `err`.
  std::string Run(const std::string& url, const std::string& what, const std::string& size, std::string* err) {
    static int run = 0;
    fs::path profile = dir_ / ("profile" + std::to_string(run++));
    std::string cmd = "timeout 90 " + chromium_ +
                      " --headless --disable-gpu --disable-quic --no-first-run --disable-background-networking"
                      " --disable-component-update --disable-sync --hide-scrollbars --user-data-dir=" +
                      profile.string() + " --window-size=" + size + " --enable-logging=stderr --v=0 " +
                      (geteuid() == 0 ? "--no-sandbox " : "") + what + " '" + url + "' 2>" + (dir_ / "err").string();
    std::string out;
    if (FILE* p = popen(cmd.c_str(), "r")) {
      char buf[4096];
      for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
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
  EXPECT_EQ(Count(dom, "<tr><td class=\"rank\">"), players.size()) << dom;
  EXPECT_NE(dom.find("<td class=\"name\">&lt;script&gt;</td>"), std::string::npos) << "the name shows as text";
  EXPECT_NE(dom.find("<td class=\"name\">Tom&amp;Jerry</td>"), std::string::npos);
  EXPECT_NE(dom.find("<td class=\"name\">黒い戦車</td>"), std::string::npos);
  EXPECT_NE(dom.find("<td class=\"rank\">2</td>"), std::string::npos);
  EXPECT_EQ(Count(dom, "<td class=\"rank\">2</td>"), 2u) << "equal points share a place";
  EXPECT_EQ(Count(dom, "<script"), 0u) << "no script element, so nothing ran";
  EXPECT_EQ(err.find("Content Security Policy"), std::string::npos) << "the page broke its own policy:\n" << err;

  if (const char* shots = std::getenv("VT_SCREENSHOT_DIR")) {
    fs::create_directories(shots);
    for (auto [size, name] : {std::pair{"412,915", "leaderboard-phone.png"}, {"1280,800", "leaderboard-desktop.png"}}) {
      fs::path png = fs::path(shots) / name;
      fs::remove(png);
      Run(url, "--screenshot=" + png.string(), size, &err);
      EXPECT_TRUE(fs::exists(png)) << err;
    }
  }
}

}  // namespace
}  // namespace vt::server

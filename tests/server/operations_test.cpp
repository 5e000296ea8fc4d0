// What an operator and the public see of the service: the leaderboard page and its JSON,
// /metrics and who may read it, the client behind a trusted proxy, the request log's
// JSON lines and its reopening on SIGHUP.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include "platform/engine/log.h"
#include "server/board.h"
#include "server/client_address.h"
#include "server/escape.h"
#include "server/metrics.h"
#include "server/query.h"
#include "server/service.h"
#include "tests/common/http_client.h"

namespace vt::server {
namespace {
namespace fs = std::filesystem;
using testing::ReadAll;
using testing::Count;
using testing::Get;
using testing::SendRaw;

// Returns the value of the first header with this name, in any letter case, or an empty string if
// there is none. The name goes into the pattern unescaped, so it must not hold regex characters.
// Anchoring it to a line start keeps "Type" from matching inside "Content-Type".
std::string Header(const testing::HttpReply& r, const std::string& name) {
  std::regex re("(^|\r\n)" + name + ": ([^\r\n]*)", std::regex::icase);
  std::smatch m;
  return std::regex_search(r.head, m, re) ? m[2].str() : "";
}

TEST(Escape, HtmlAndJson) {
  EXPECT_EQ(HtmlEscape("<script>&\"'x"), "&lt;script&gt;&amp;&quot;&#39;x");
  EXPECT_EQ(JsonString("a\"b\\c"), R"("a\"b\\c")");
  EXPECT_EQ(JsonString("<script>&"), R"("\u003cscript\u003e\u0026")");
  EXPECT_EQ(JsonString(std::string("\n\x01\x1f", 3)), R"("\u000a\u0001\u001f")");
  EXPECT_EQ(JsonString("x\u2028y\u2029z"), R"("x\u2028y\u2029z")");
  EXPECT_EQ(JsonString("Ünïcødé"), "\"Ünïcødé\"");
  // Whatever is escaped must parse back to the same text, so the escapes change the spelling in
  // JSON and never the value.
  for (std::string s : {"<script>alert(1)</script>", "\"\\\n\x7f", "\u2028", "ok"})
    EXPECT_EQ(nlohmann::json::parse(JsonString(s)).get<std::string>(), s) << s;
}

// Covers the two steps that pick a rate-limit bucket: which peers are trusted to name a client,
// and which hop of X-Forwarded-For is then taken.
TEST(ClientAddress, TrustedProxiesAndForwardedFor) {
  TrustedProxies trusted;
  for (const char* e : {"127.0.0.1", "10.0.0.0/8", "fd00::/8", "::ffff:192.168.1.1"}) EXPECT_TRUE(trusted.Add(e)) << e;
  // Refused entries include prefixes longer than the address (33 for IPv4, 129 for IPv6), an empty
  // or non-numeric prefix, and text after the address.
  for (const char* e : {"", "nonsense", "10.0.0.0/33", "10.0.0.0/", "10.0.0.0/x", "::1/129", "1.2.3.4 5"})
    EXPECT_FALSE(trusted.Add(e)) << e;
  // Dereferences the result unchecked, so it is only for literals that are known to parse.
  auto A = [](const char* s) { return *ParseAddress(s); };
  EXPECT_TRUE(trusted.Trusts(A("10.200.3.4")));
  EXPECT_TRUE(trusted.Trusts(A("192.168.1.1"))) << "IPv4-mapped entries are IPv4";
  EXPECT_TRUE(trusted.Trusts(A("::ffff:10.0.0.9"))) << "IPv4-mapped peers are IPv4";
  EXPECT_TRUE(trusted.Trusts(A("fd12::1")));
  // An entry without a prefix trusts that single address, not the whole loopback range.
  EXPECT_FALSE(trusted.Trusts(A("127.0.0.2")));
  EXPECT_FALSE(trusted.Trusts(A("11.0.0.1")));
  EXPECT_FALSE(trusted.Trusts(A("fe80::1")));
  EXPECT_TRUE(A("127.5.5.5").Loopback());
  EXPECT_TRUE(A("::1").Loopback());
  EXPECT_FALSE(A("10.0.0.1").Loopback());

  struct Case {
    const char* peer;
    const char* forwardedFor;
    const char* client;
  } cases[] = {
      {"203.0.113.9", "1.2.3.4", "203.0.113.9"},                 // an untrusted peer's header is ignored
      {"127.0.0.1", "", "127.0.0.1"},                            // a trusted peer naming nobody
      {"127.0.0.1", "198.51.100.7", "198.51.100.7"},             // the usual case behind one balancer
      {"127.0.0.1", "6.6.6.6, 198.51.100.7", "198.51.100.7"},    // the client cannot put a name in front
      {"127.0.0.1", "198.51.100.7, 10.1.1.1", "198.51.100.7"},   // through two trusted proxies
      {"127.0.0.1", "10.1.1.1, 10.2.2.2", "10.1.1.1"},           // every hop trusted: the first one
      {"127.0.0.1", " 2001:db8::5 ", "2001:db8::5"},
      {"127.0.0.1", "198.51.100.7:5123", "198.51.100.7"},        // a proxy that writes the port too
      {"127.0.0.1", "[2001:db8::5]:443", "2001:db8::5"},
      {"127.0.0.1", "[2001:db8::5]", "2001:db8::5"},
      {"127.0.0.1", "2001:db8::5, 10.1.1.1:80", "2001:db8::5"},  // a trusted hop with its port
      {"127.0.0.1", "2001:db8::1:2:3:4", "2001:db8::ffff:1"},    // one client per /64
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.peer) + " <" + c.forwardedFor + ">");
    // Compares bucket keys, not address text. This is how 2001:db8::1:2:3:4 can equal
    // 2001:db8::ffff:1: the first 64 bits are the same.
    EXPECT_EQ(ClientKey(A(c.peer), c.forwardedFor, trusted), A(c.client).Key());
  }
  EXPECT_EQ(ClientKey(A("127.0.0.1"), "198.51.100.7", TrustedProxies{}), A("127.0.0.1").Key()) << "none trusted by default";
  EXPECT_NE(A("2001:db8:0:1::1").Key(), A("2001:db8:0:2::1").Key()) << "another /64 is another client";

  // A hop that is no address is a client of its own: never the proxy's bucket, where
  // every client behind it would share one, and one bucket for each such text.
  std::string proxy = A("127.0.0.1").Key();
  std::string garbage = ClientKey(A("127.0.0.1"), "198.51.100.7, garbage", trusted);
  EXPECT_NE(garbage, proxy);
  EXPECT_NE(garbage, A("198.51.100.7").Key()) << "the text before it was written by the client";
  // The same bad hop gives the same key whatever stands in front of it, so a client can't get a
  // fresh bucket by changing its own part of the header.
  EXPECT_EQ(ClientKey(A("127.0.0.1"), "6.6.6.6, garbage", trusted), garbage);
  EXPECT_NE(ClientKey(A("127.0.0.1"), "rubbish", trusted), garbage);
  EXPECT_NE(ClientKey(A("127.0.0.1"), "unknown, 10.1.1.1", trusted), A("10.1.1.1").Key());
}

// An absent limit and an empty one are kept apart: without the parameter there is no value, while
// "?limit" gives an empty string. A repeated limit or a broken percent escape makes the whole
// target invalid.
TEST(Query, LimitIsReadOnce) {
  EXPECT_EQ(ParseTarget("/api/leaderboard?limit=5").limit, "5");
  EXPECT_FALSE(ParseTarget("/api/leaderboard").limit);
  EXPECT_EQ(ParseTarget("/api/leaderboard?limit").limit, "");
  EXPECT_FALSE(ParseTarget("/api/leaderboard?limit=1&limit=2").ok);
  EXPECT_FALSE(ParseTarget("/api/leaderboard?limit=%zz").ok);
}

TEST(MetricsText, CountsAndHistogram) {
  // Record takes the endpoint's index in this list, the status and the time in microseconds; the
  // text output is in seconds.
  Metrics m({"a", "b"});
  m.Record(0, 200, 50);       // first bucket
  m.Record(0, 200, 2000);     // 0.0025
  m.Record(0, 404, 5000000);  // past every bound
  m.RateLimited();
  // The join makes sure the other thread has finished recording before Text adds up the counts.
  std::thread([&] { m.Record(0, 200, 50); }).join();  // another shard
  std::string t = m.Text({{"vortank_players", "Players.", 3}});
  EXPECT_NE(t.find("vortank_http_requests_total{endpoint=\"a\",status=\"200\"} 3\n"), std::string::npos) << t;
  EXPECT_NE(t.find("vortank_http_requests_total{endpoint=\"a\",status=\"404\"} 1\n"), std::string::npos);
  // Buckets are cumulative. The two 50 microsecond requests fall under 0.0001, the 2000
  // microsecond one joins at 0.0025 to make 3, and the 5 second one appears only under +Inf,
  // making 4.
  EXPECT_NE(t.find("_bucket{endpoint=\"a\",le=\"0.0001\"} 2\n"), std::string::npos);
  EXPECT_NE(t.find("_bucket{endpoint=\"a\",le=\"0.001\"} 2\n"), std::string::npos);
  EXPECT_NE(t.find("_bucket{endpoint=\"a\",le=\"0.0025\"} 3\n"), std::string::npos);
  EXPECT_NE(t.find("_bucket{endpoint=\"a\",le=\"1\"} 3\n"), std::string::npos);
  EXPECT_NE(t.find("_bucket{endpoint=\"a\",le=\"+Inf\"} 4\n"), std::string::npos);
  EXPECT_NE(t.find("_count{endpoint=\"a\"} 4\n"), std::string::npos);
  // 50 + 2000 + 5000000 + 50 microseconds are 5.0021 seconds.
  EXPECT_NE(t.find("_sum{endpoint=\"a\"} 5.0021\n"), std::string::npos) << t;
  EXPECT_EQ(t.find("endpoint=\"b\""), std::string::npos) << "nothing asked of b yet";
  EXPECT_NE(t.find("vortank_http_rate_limited_total 1\n"), std::string::npos);
  EXPECT_NE(t.find("# TYPE vortank_players gauge\nvortank_players 3\n"), std::string::npos);
  // Every line is a comment or "name{labels} value".
  std::istringstream lines(t);
  // Values may have an exponent and a sign. An empty line is not a comment and doesn't match
  // either, so it fails the check too.
  std::regex sample(R"(^[a-z_]+(\{[a-z_]+="[^"]*"(,[a-z_]+="[^"]*")*\})? [0-9.e+-]+$)");
  for (std::string line; std::getline(lines, line);)
    if (line[0] != '#') {
      EXPECT_TRUE(std::regex_match(line, sample)) << line;
    }
}

// Builds a store with four players, a board over it and a request log, all in a temporary folder,
// and lets each test start one or more services on top of them. The services are given references
// to the other three, which fixes the order of teardown.
class Operations : public ::testing::Test {
 protected:
  void SetUp() override {
    log::SetTerminal(false);
    std::string tmpl = (fs::temp_directory_path() / "vt-ops-XXXXXX").string();
    // mkdtemp writes the chosen name over the X's in the string it is given, so it needs a buffer
    // that can be changed.
    dir_ = mkdtemp(tmpl.data());
    store_ = OpenStore({.database = (dir_ / "players.sqlite").string(), .connections = 2});
    ASSERT_NE(store_, nullptr);
    // The names hold characters that HTML or JSON must escape, b and c tie at 20 points, and c has
    // a skin the board doesn't know.
    std::vector<Player> players = {{"a", "<script>", 30, "red"}, {"b", "Tom&Jerry", 20, "gold"},
                                   {"c", "\"quoted'", 20, "nosuchskin"}, {"d", "Dee", 5, "base"}};
    ASSERT_TRUE(store_->Upsert(players));
    board_ = std::make_unique<Board>(*store_, std::vector<std::string>{"base", "red", "gold"}, 10);
    ASSERT_TRUE(board_->Refresh());
    access_ = std::make_unique<AccessLog>((dir_ / "access.log").string());
  }
  void TearDown() override {
    // Services go first, while the board, store and log they use still exist. The board goes
    // before the store it was built on, and the folder is removed last, when nothing has its files
    // open.
    services_.clear();
    access_.reset();
    board_.reset();
    store_.reset();
    fs::remove_all(dir_);
  }
  // Starts a service with the given options on any free port, so callers must ask Port() for the
  // number. The reference stays good until TearDown, even when more services are started, because
  // the vector holds pointers and not the services themselves.
  Service& Start(ServiceOptions o) {
    o.port = 0;
    o.threads = 2;
    o.skinLooks = {{"base", "#4caf50", "#2e7d32"}, {"red", "#f44336", "#b71c1c"}, {"gold", "#ffd54f", "#ff8f00"}};
    services_.push_back(std::make_unique<Service>(*board_, *store_, *access_, o));
    // ASSERT macros can't be used in a function that returns a value, so a failed start is
    // recorded here and the test goes on.
    EXPECT_TRUE(services_.back()->Start());
    return *services_.back();
  }

  fs::path dir_;
  std::unique_ptr<Store> store_;
  std::unique_ptr<Board> board_;
  std::unique_ptr<AccessLog> access_;
  std::vector<std::unique_ptr<Service>> services_;
};

TEST_F(Operations, LeaderboardPageShowsNamesAsText) {
  // A rate limit of 0 turns limiting off, so the number of requests in the test doesn't matter.
  auto& s = Start({.rateLimit = 0});
  for (const char* path : {"/", "/leaderboard"}) {
    SCOPED_TRACE(path);
    auto r = Get(s.Port(), path);
    ASSERT_EQ(r.status, 200);
    EXPECT_EQ(Header(r, "Content-Type"), "text/html; charset=utf-8");
    EXPECT_EQ(Header(r, "Content-Security-Policy"),
              "default-src 'none'; style-src 'self'; img-src 'self'; base-uri 'none'; form-action 'none'; "
              "frame-ancestors 'none'");
    EXPECT_EQ(Count(r.body, "<tr><td class=\"rank\">"), 4u);
    // No script tag may appear at all, neither from the player named "<script>" nor from the page
    // itself, whose policy allows no scripts.
    EXPECT_EQ(Count(r.body, "<script"), 0u) << r.body;
    EXPECT_EQ(Count(r.body, " style="), 0u) << "inline styles are refused by the policy";
    EXPECT_NE(r.body.find("<td class=\"rank\">1</td><td><span class=\"sw k1\" title=\"red\"></span></td>"
                          "<td class=\"name\">&lt;script&gt;</td><td class=\"points\">30</td>"),
              std::string::npos)
        << r.body;
    EXPECT_NE(r.body.find(">Tom&amp;Jerry<"), std::string::npos);
    EXPECT_NE(r.body.find("<td class=\"rank\">2</td><td><span class=\"sw plain\" title=\"nosuchskin\">"),
              std::string::npos)
        << "equal points share a place, ties by id; an unknown skin gets the plain swatch";
    EXPECT_NE(r.body.find(">&quot;quoted&#39;<"), std::string::npos);
  }
  auto css = Get(s.Port(), "/leaderboard.css");
  ASSERT_EQ(css.status, 200);
  EXPECT_EQ(Header(css, "Content-Type"), "text/css; charset=utf-8");
  // The class number is the skin's position in skinLooks counted from 0, so red, the second, is k1
  // both here and in the page's swatch.
  EXPECT_NE(css.body.find(".k1{background:linear-gradient(135deg,#f44336 50%,#b71c1c 50%)}"), std::string::npos);
}

// The page counts everyone on the board, not the rows it shows, and its icon is the game's.
TEST_F(Operations, LeaderboardPageCountsThePlayersAndHasTheGamesIcon) {
  auto& s = Start({.rateLimit = 0});
  auto page = Get(s.Port(), "/");
  EXPECT_NE(page.body.find("<link rel=\"icon\" type=\"image/png\" href=\"/favicon.png\">"), std::string::npos)
      << page.body;
  EXPECT_NE(page.body.find("<p class=\"players\">4 players</p>"), std::string::npos) << page.body;
  std::vector<Player> more;
  for (int i = 0; i < 150; ++i) more.push_back({"m" + std::to_string(i), "M" + std::to_string(i), i, "base"});
  ASSERT_TRUE(store_->Upsert(more));
  // The page is drawn from the board, so the rows added to the store are brought in by a refresh
  // before the page is asked for again.
  ASSERT_TRUE(board_->Refresh());
  EXPECT_NE(Get(s.Port(), "/").body.find(">154 players<"), std::string::npos);

  std::ifstream in(std::string(std::getenv("VT_ASSETS_DIR")) + "/icons/vortank-32.png", std::ios::binary);
  const std::string icon{std::istreambuf_iterator<char>(in), {}};
  // A file that can't be read gives an empty string. Stopping here keeps an empty answer from
  // passing as equal to it.
  ASSERT_FALSE(icon.empty());
  for (const char* path : {"/favicon.png", "/favicon.ico"}) {
    SCOPED_TRACE(path);
    auto r = Get(s.Port(), path);
    ASSERT_EQ(r.status, 200);
    EXPECT_EQ(Header(r, "Content-Type"), "image/png");
    // Compared inside EXPECT_TRUE so that a mismatch prints the two sizes and not the image's
    // bytes.
    EXPECT_TRUE(r.body == icon) << r.body.size() << " bytes, not the icon's " << icon.size();
  }
}

// A limit above the number of players is fine and returns all four. Zero, a sign, other text, an
// empty value, an exponent, a number too large to hold and a repeated parameter are each answered
// with 400, not replaced by a default.
TEST_F(Operations, LeaderboardJsonAndItsLimit) {
  auto& s = Start({.rateLimit = 0});
  struct Case {
    std::string query;
    int status;
    size_t rows;
  } cases[] = {{"", 200, 4},        {"?limit=2", 200, 2},  {"?limit=100", 200, 4}, {"?limit=100000", 200, 4},
               {"?limit=0", 400, 0}, {"?limit=-1", 400, 0}, {"?limit=x", 400, 0},   {"?limit=", 400, 0},
               {"?limit=1e3", 400, 0}, {"?limit=99999999999", 400, 0}, {"?limit=1&limit=2", 400, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.query);
    auto r = Get(s.Port(), "/api/leaderboard" + c.query);
    EXPECT_EQ(r.status, c.status) << r.body;
    if (c.status != 200) continue;
    EXPECT_EQ(Header(r, "Content-Type"), "application/json");
    auto j = nlohmann::json::parse(r.body);
    ASSERT_EQ(j["players"].size(), c.rows);
    EXPECT_EQ(j["players"][0]["name"], "<script>");
    EXPECT_EQ(j["players"][0]["rank"], 1);
    EXPECT_EQ(j["players"][0]["points"], 30);
    EXPECT_EQ(j["players"][0]["skin"], "red");
    // Looks at the raw body, while the name above was compared after parsing. Together they show
    // that the tag is sent as escapes and still reads back as the same name.
    EXPECT_EQ(r.body.find("<script>"), std::string::npos) << "escaped even inside JSON";
  }
  // The cap: 150 players, 100 rows.
  std::vector<Player> more;
  for (int i = 0; i < 150; ++i) more.push_back({"m" + std::to_string(i), "M" + std::to_string(i), i, "base"});
  ASSERT_TRUE(store_->Upsert(more));
  ASSERT_TRUE(board_->Refresh());
  // There are 154 players by now, so both the JSON with a limit of 500 and the page stop at the
  // cap of 100.
  EXPECT_EQ(nlohmann::json::parse(Get(s.Port(), "/api/leaderboard?limit=500").body)["players"].size(), 100u);
  EXPECT_EQ(Count(Get(s.Port(), "/").body, "<tr><td class=\"rank\">"), 100u);
}

TEST_F(Operations, MetricsOnlyForLoopbackOrOnTheirOwnAddress) {
  // At 0.001 tokens a second a new one takes 1000 seconds, so the bucket doesn't refill during the
  // test: of five requests, three pass and two get 429.
  auto& s = Start({.rateLimit = 0.001, .rateBurst = 3});
  for (int i = 0; i < 5; ++i) Get(s.Port(), "/Vortank/ranking.php?userId=a");
  auto m = Get(s.Port(), "/metrics");
  ASSERT_EQ(m.status, 200);
  EXPECT_EQ(Header(m, "Content-Type"), "text/plain; version=0.0.4; charset=utf-8");
  EXPECT_NE(m.body.find("vortank_http_requests_total{endpoint=\"ranking\",status=\"200\"} 3\n"), std::string::npos)
      << m.body;
  EXPECT_NE(m.body.find("vortank_http_requests_total{endpoint=\"ranking\",status=\"429\"} 2\n"), std::string::npos);
  EXPECT_NE(m.body.find("vortank_http_rate_limited_total 2\n"), std::string::npos);
  EXPECT_NE(m.body.find("vortank_players 4\n"), std::string::npos);
  EXPECT_NE(m.body.find("vortank_ready 1\n"), std::string::npos);
  EXPECT_NE(m.body.find("vortank_http_connections_open 1\n"), std::string::npos) << "this one";
  EXPECT_NE(m.body.find("vortank_board_refresh_age_seconds "), std::string::npos);
  EXPECT_NE(m.body.find("process_resident_memory_bytes "), std::string::npos);
  EXPECT_EQ(Get(s.Port(), "/metrics").status, 200) << "the rate limit does not shut out the scraper";
  // Relayed by a proxy on this machine: not for the public.
  for (const char* header : {"X-Forwarded-For: 198.51.100.7", "Forwarded: for=198.51.100.7", "X-Real-IP: 1.2.3.4"}) {
    auto r = SendRaw(s.Port(), std::string("GET /metrics HTTP/1.1\r\nHost: x\r\n") + header +
                                   "\r\nConnection: close\r\n\r\n");
    EXPECT_EQ(r.status, 404) << header;
  }

  // Port 0 lets the system pick the metrics port too. With a separate address set, the main port
  // no longer serves /metrics even to loopback, and the metrics port serves none of the game's
  // paths.
  auto& own = Start({.rateLimit = 0, .metricsListen = "127.0.0.1:0"});
  ASSERT_NE(own.MetricsPort(), 0);
  EXPECT_EQ(Get(own.Port(), "/metrics").status, 404) << "only on the metrics address";
  EXPECT_EQ(Get(own.MetricsPort(), "/metrics").status, 200);
  EXPECT_EQ(Get(own.MetricsPort(), "/Vortank/ranking.php?userId=a").status, 404) << "and nothing else there";
  EXPECT_EQ(Get(own.Port(), "/Vortank/ranking.php?userId=a").status, 200);
}

TEST_F(Operations, RateLimitCountsTheClientBehindATrustedProxy) {
  auto from = [](uint16_t port, const std::string& client) {
    return SendRaw(port, "GET /healthz HTTP/1.1\r\nHost: x\r\nX-Forwarded-For: " + client +
                             "\r\nConnection: close\r\n\r\n")
        .status;
  };
  // Nobody trusted: a forged header changes nothing, the peer is limited.
  auto& plain = Start({.rateLimit = 0.001, .rateBurst = 2});
  EXPECT_EQ(from(plain.Port(), "10.0.0.1"), 200);
  EXPECT_EQ(from(plain.Port(), "10.0.0.2"), 200);
  EXPECT_EQ(from(plain.Port(), "10.0.0.3"), 429);

  // Behind a trusted balancer each client has its own bucket, and putting another
  // address in front of the balancer's does not open a new one.
  auto& behind = Start({.rateLimit = 0.001, .rateBurst = 2, .trustedProxies = {"127.0.0.1"}});
  EXPECT_EQ(from(behind.Port(), "198.51.100.1"), 200);
  EXPECT_EQ(from(behind.Port(), "6.6.6.6, 198.51.100.1"), 200);
  EXPECT_EQ(from(behind.Port(), "7.7.7.7, 198.51.100.1"), 429);
  EXPECT_EQ(from(behind.Port(), "198.51.100.2"), 200);
  // A hop the balancer wrote that is no address does not spend the balancer's bucket.
  EXPECT_EQ(from(behind.Port(), "garbage"), 200);
  EXPECT_EQ(from(behind.Port(), "garbage"), 200);
  EXPECT_EQ(from(behind.Port(), "garbage"), 429);
  EXPECT_EQ(from(behind.Port(), ""), 200) << "the balancer's own bucket is untouched";
  // A hop with its port is that address; IPv6 clients count per /64.
  for (std::string hop : {"198.51.100.9:5000", "[2001:db8::1]:443"}) EXPECT_EQ(from(behind.Port(), hop), 200) << hop;
  EXPECT_EQ(from(behind.Port(), "198.51.100.9"), 200);
  EXPECT_EQ(from(behind.Port(), "198.51.100.9"), 429);
  EXPECT_EQ(from(behind.Port(), "2001:db8::2"), 200);
  EXPECT_EQ(from(behind.Port(), "2001:db8::ffff:3"), 429);

  // An entry that can't be parsed makes Start fail and is named in the log, so the service doesn't
  // run with a shorter list than was asked for.
  Service bad(*board_, *store_, *access_, {.port = 0, .trustedProxies = {"not-an-address"}});
  EXPECT_FALSE(bad.Start());
  EXPECT_TRUE(log::Contains("trusted proxy \"not-an-address\""));
}

// Follows a log rotation: write, move the file away, write again, reopen, write. Each line has to
// end up in the right file and none may be lost.
TEST(AccessLogFile, JsonLinesAndReopen) {
  std::string tmpl = (fs::temp_directory_path() / "vt-log-XXXXXX").string();
  fs::path dir = mkdtemp(tmpl.data());
  std::string path = (dir / "access.log").string();
  {
    AccessLog log(path, AccessLog::Format::Json);
    log.Write("GET", "/a\"b\\c\x01", 200, 41, "1a2b3c4d");
    log.Flush();
    // A rename doesn't affect a file that is already open, so the next line still goes to the
    // moved file until Reopen opens the path anew.
    fs::rename(path, path + ".1");
    log.Write("GET", "/before-reopen", 200, 1, "-");
    // The line before this was not flushed by the test, yet it is expected in the old file. Reopen
    // therefore has to write out what is pending before it changes files.
    ASSERT_TRUE(log.Reopen());
    log.Write("HEAD", "/after", 404, 2, "-");
    log.Flush();
  }
  std::istringstream old(ReadAll(path + ".1"));
  std::string line;
  ASSERT_TRUE(std::getline(old, line));
  auto j = nlohmann::json::parse(line);
  EXPECT_EQ(j["method"], "GET");
  // The control byte was replaced with a question mark when the line was written, while the quote
  // and the backslash come back unchanged through JSON escaping.
  EXPECT_EQ(j["path"], "/a\"b\\c?");
  EXPECT_EQ(j["status"], 200);
  EXPECT_EQ(j["micros"], 41);
  EXPECT_EQ(j["user"], "1a2b3c4d");
  EXPECT_TRUE(std::regex_match(j["time"].get<std::string>(), std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{6}Z)")));
  ASSERT_TRUE(std::getline(old, line));
  EXPECT_EQ(nlohmann::json::parse(line)["path"], "/before-reopen") << "what was written before goes to the old file";
  std::string fresh = ReadAll(path);
  EXPECT_EQ(Count(fresh, "\n"), 1u);
  EXPECT_EQ(nlohmann::json::parse(fresh)["path"], "/after");
  fs::remove_all(dir);
}

// Runs the real service binary as a child process, because signal handling belongs to the whole
// process and can't be tried on a Service object inside the test.
TEST(AccessLogFile, ServiceReopensOnSighup) {
  std::string tmpl = (fs::temp_directory_path() / "vt-hup-XXXXXX").string();
  fs::path dir = mkdtemp(tmpl.data());
  std::string log = (dir / "access.log").string();
  // Any free port; the service says which on standard error.
  int err[2];
  ASSERT_EQ(pipe(err), 0);
  pid_t pid = fork();
  // The child sends its standard error into the pipe and becomes the service. If exec fails, _exit
  // leaves at once, without running the test program's exit handlers or flushing its buffers a
  // second time.
  if (pid == 0) {
    dup2(err[1], 2);
    close(err[0]);
    std::string db = (dir / "p.sqlite").string();
    execl(VT_SERVICE_BINARY, VT_SERVICE_BINARY, "--database", db.c_str(), "--port", "0", "--access-log",
          log.c_str(), "--rate-limit", "0", "--threads", "1", static_cast<char*>(nullptr));
    _exit(127);
  }
  // The parent must close its copy of the write end. Otherwise the pipe would never report end of
  // file, and the read loop below would hang if the service died early.
  close(err[1]);
  FILE* said = fdopen(err[0], "r");
  int port = 0;
  char line[512];
  // Reads until a line names the port. If the service exits first, the loop ends with port still 0
  // and the assertion below reports it.
  while (!port && std::fgets(line, sizeof line, said))
    if (const char* at = std::strstr(line, "listening on"); at && std::strstr(at, " port ")) port = std::atoi(std::strstr(at, " port ") + 6);
  ASSERT_GT(port, 0) << "the service did not start";
  // Tries up to 100 times with 50 ms between tries, about 5 seconds of waiting, and stops at the
  // first 200.
  auto get = [&](const std::string& target) {
    for (int i = 0; i < 100; ++i) {
      if (Get(static_cast<uint16_t>(port), target).status == 200) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  };
  // A log line may reach the disk after the answer has reached the client, so the file is polled
  // for the same 5 seconds before giving up.
  auto waitFor = [&](const std::string& file, const std::string& what) {
    for (int i = 0; i < 100 && ReadAll(file).find(what) == std::string::npos; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return ReadAll(file).find(what) != std::string::npos;
  };
  EXPECT_TRUE(get("/healthz?first"));
  EXPECT_TRUE(waitFor(log, "/healthz"));
  // The move comes before the signal. The other way round, the service would reopen the same file,
  // and the rename would then take the new log away.
  fs::rename(log, log + ".1");
  kill(pid, SIGHUP);
  // Until the reopen lands, lines still go to the moved file; after it, to the new one.
  bool reopened = false;
  // Each round makes another request, because only a line written after the reopen shows that the
  // new file is in use. The signal is handled at some later moment, so the first rounds may still
  // write to the old file.
  for (int i = 0; i < 100 && !reopened; ++i) {
    get("/readyz");
    reopened = fs::exists(log) && ReadAll(log).find("/readyz") != std::string::npos;
    if (!reopened) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_TRUE(reopened) << "no new request log after SIGHUP";
  EXPECT_NE(ReadAll(log + ".1").find("/healthz"), std::string::npos);
  kill(pid, SIGTERM);
  int status = 0;
  // Waits for the child to end, which also collects its exit status and leaves no zombie. Only a
  // normal exit with code 0 passes; being killed by SIGHUP or SIGTERM would not.
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "still serving after SIGHUP, stops on SIGTERM";
  // The read end stays open until the service has exited, since a write to standard error with no
  // reader could end it with SIGPIPE. fclose also closes the pipe's descriptor.
  std::fclose(said);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace vt::server

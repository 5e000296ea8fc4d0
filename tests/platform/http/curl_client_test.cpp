#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "platform/engine/log.h"
#include "platform/engine/recorder.h"
#include "platform/http/http.h"
#include "tests/common/loopback_server.h"

namespace vt {
namespace {

class CurlClientTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Loopback must never go through a proxy from the environment.
    for (const char* v : {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"}) unsetenv(v);
    log::SetTerminal(false);
  }
  void SetUp() override {
    TheRecorder().Clear();
    log::ClearRecorded();
  }

  // Polls like the frame driver until the request is done; the bound only guards a hang.
  static void PollUntilDone(HttpClient& client, const HttpRequest& r) {
    for (int i = 0; i < 3000 && !r.done(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      client.Poll(i / 60.0);
    }
    ASSERT_TRUE(r.done()) << r.url();
  }

  test::LoopbackServer server_;
  std::unique_ptr<HttpClient> client_ =
      MakeCurlClient({.connectMs = 1000, .totalMs = 1500, .lowSpeedSeconds = 1});
};

TEST_F(CurlClientTest, AnswersAndNetworkFailures) {
  int closedPort = 0;
  close(test::ListenLoopback(closedPort));
  int silentPort = 0;
  int silent = test::ListenLoopback(silentPort);  // the kernel accepts, nobody answers

  struct Case {
    const char* name;
    std::string url;
    bool connectionError;
    int status;
    std::string body;
  };
  const Case cases[] = {
      {"ok", server_.Url("/ok"), false, 200, "hello"},
      {"status with body", server_.Url("/missing"), false, 404, "not here"},
      {"redirect not followed", server_.Url("/redirect"), false, 302, "moved"},
      {"query passes through", server_.Url("/echo?userId=" + PercentEncode("a b|c")), false, 200,
       "/echo?userId=a%20b%7Cc"},
      {"refused", "http://127.0.0.1:" + std::to_string(closedPort) + "/ok", true, 0, ""},
      {"silent server times out", "http://127.0.0.1:" + std::to_string(silentPort) + "/ok", true, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = client_->Get(c.url);
    EXPECT_FALSE(r->done()) << "done before any Poll";
    PollUntilDone(*client_, *r);
    const HttpResult& res = r->result();
    EXPECT_EQ(res.connectionError, c.connectionError) << res.error;
    EXPECT_EQ(res.status, c.status);
    EXPECT_EQ(res.body, c.body);
    EXPECT_EQ(res.error.empty(), !c.connectionError);
  }
  close(silent);
}

TEST_F(CurlClientTest, BodyOverTheCapAbortsAsConnectionError) {
  auto small = client_->Get(server_.Url("/ok"), {.maxBody = 4});
  auto endless = client_->Get(server_.Url("/endless"), {.maxBody = 4096});
  auto exact = client_->Get(server_.Url("/ok"), {.maxBody = 5});
  PollUntilDone(*client_, *small);
  PollUntilDone(*client_, *endless);
  PollUntilDone(*client_, *exact);
  EXPECT_TRUE(small->result().connectionError);
  EXPECT_NE(small->result().error.find("larger than 4"), std::string::npos) << small->result().error;
  EXPECT_TRUE(endless->result().connectionError);
  EXPECT_EQ(exact->result().body, "hello");
  EXPECT_TRUE(log::Contains("http: answer of '" + server_.Url("/endless") + "' is larger than 4096 bytes"));
}

TEST_F(CurlClientTest, BadUrlsAreDoneAtOnceWithOneLogLine) {
  for (const char* url : {"not a url", "ftp://127.0.0.1/file", "http://[::1"}) {
    SCOPED_TRACE(url);
    log::ClearRecorded();
    auto r = client_->Get(url);
    ASSERT_TRUE(r->done());
    EXPECT_TRUE(r->result().connectionError);
    auto lines = log::Recorded();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0].starts_with("http: ")) << lines[0];
    EXPECT_NE(lines[0].find(url), std::string::npos) << lines[0];
  }
}

// A URL of the right shape that libcurl's parser still refuses (a port past 65535) is
// refused by the worker: done at a later Poll, with the same one log line.
TEST_F(CurlClientTest, AUrlOnlyLibcurlRefusesIsDoneAtAPollWithOneLogLine) {
  const std::string url = "http://127.0.0.1:99999/ok";
  auto r = client_->Get(url);
  PollUntilDone(*client_, *r);
  EXPECT_TRUE(r->result().connectionError);
  auto lines = log::Recorded();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(lines[0].starts_with("http: cannot request '" + url + "'")) << lines[0];
}

bool LibcurlMapped() {
  std::ifstream maps("/proc/self/maps");
  for (std::string line; std::getline(maps, line);)
    if (line.find("libcurl") != std::string::npos) return true;
  return false;
}

// Before main, so before any test: what the loader mapped at exec.
const bool libcurlAtExec = LibcurlMapped();

// libcurl and its TLS stack are no part of the start: the client maps them on its worker
// when the first request comes.
TEST_F(CurlClientTest, LibcurlIsLoadedByTheFirstRequest) {
  EXPECT_FALSE(libcurlAtExec) << "linked, so loaded at exec";
  if (LibcurlMapped()) GTEST_SKIP() << "an earlier test of this process made a request";
  auto bad = client_->Get("not a url");
  ASSERT_TRUE(bad->done());
  EXPECT_FALSE(LibcurlMapped()) << "loaded with the client or by a refused URL";
  auto r = client_->Get(server_.Url("/ok"));
  PollUntilDone(*client_, *r);
  EXPECT_EQ(r->result().body, "hello");
  EXPECT_TRUE(LibcurlMapped());
}

TEST_F(CurlClientTest, RecordsEveryRequestWithItsFrame) {
  SetCurrentFrame(7);
  auto a = client_->Get(server_.Url("/ok"));
  SetCurrentFrame(8);
  auto b = client_->Get("not a url");
  ASSERT_EQ(TheRecorder().http.size(), 2u);
  EXPECT_EQ(TheRecorder().http[0].frame, 7);
  EXPECT_EQ(TheRecorder().http[0].url, server_.Url("/ok"));
  EXPECT_EQ(TheRecorder().http[1].frame, 8);
  PollUntilDone(*client_, *a);
  SetCurrentFrame(0);
}

TEST_F(CurlClientTest, DestroyingWithRequestsInFlightStopsCleanly) {
  int silentPort = 0;
  int silent = test::ListenLoopback(silentPort);
  auto r = client_->Get("http://127.0.0.1:" + std::to_string(silentPort) + "/ok");
  client_.reset();  // must join the worker without waiting for the time-out to matter
  EXPECT_FALSE(r->done());
  close(silent);
}

}  // namespace
}  // namespace vt

/*
 * Checks PercentEncode and the scripted HTTP client, with no network involved. A test names
 * endpoints by path, scripts their answers, calls Get and then drives the client with Poll,
 * passing the game time of a frame; a request is finished in Poll, not in Get. The recorder and
 * the current frame number outlive a single client, so the test that reads them clears and sets
 * them itself.
 */
#include <gtest/gtest.h>

#include "platform/engine/recorder.h"
#include "platform/http/scripted_http.h"

namespace vt {
namespace {

constexpr double kFrame = 1.0 / 60;
const std::string kName = "http://service.test/Vortank/randomName.php?userId=u1";
const std::string kRanking = "http://service.test/Vortank/ranking.php?userId=u1";

TEST(PercentEncode, KeepsUnreservedEncodesTheRest) {
  struct Case { const char* in; const char* out; };
  const Case cases[] = {
      {"", ""},
      {"AZaz09-._~", "AZaz09-._~"},
      {"a b", "a%20b"},
      {"x|y/z?&=+%", "x%7Cy%2Fz%3F%26%3D%2B%25"},
      {"\xC3\xA9", "%C3%A9"},  // UTF-8 bytes, upper-case hex
      {"\n", "%0A"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(PercentEncode(c.in), c.out);
  }
  // The length is given because a plain literal would end at the zero byte and reach the encoder
  // as an empty string.
  EXPECT_EQ(PercentEncode(std::string_view("\0", 1)), "%00");
}

// The endpoints its owner names, as the game's headless runs name theirs.
ScriptedHttp GameLike() {
  return ScriptedHttp({{"name", "/Vortank/randomName.php"}, {"ranking", "/Vortank/ranking.php"}});
}

// The URLs carry a host and a query while the endpoints hold just a path, so both must be left out
// of the match.
TEST(ScriptedHttp, EndpointsByPath) {
  const ScriptedHttp http = GameLike();
  EXPECT_EQ(http.EndpointOf(kName), "name");
  EXPECT_EQ(http.EndpointOf(kRanking), "ranking");
  EXPECT_EQ(http.EndpointOf("http://service.test/other.php"), "");
  EXPECT_EQ(ScriptedHttp().EndpointOf(kName), "") << "without endpoints every request fails";
}

// Runs frames until the request is done or `frames` frames passed; returns the frame it was
// done in, or -1.
int FramesUntilDone(ScriptedHttp& http, const HttpRequest& r, int firstFrame, int frames) {
  // The time is multiplied out from the frame number, not summed, so rounding errors do not add up
  // over a long run.
  for (int f = firstFrame; f < firstFrame + frames; ++f) {
    http.Poll(f * kFrame);
    if (r.done()) return f;
  }
  return -1;
}

TEST(ScriptedHttp, AnswersAsScriptedAtTheNextPoll) {
  struct Case {
    const char* name;
    void (*script)(ScriptedHttp&);
    std::string url;
    bool connectionError;
    int status;
    std::string body;
  };
  const Case cases[] = {
      {"default is error", [](ScriptedHttp&) {}, kName, true, 0, ""},
      {"ok", [](ScriptedHttp& h) { h.SetOk("name", "Bob|12"); }, kName, false, 200, "Bob|12"},
      {"status", [](ScriptedHttp& h) { h.SetStatus("ranking", 503, "busy"); }, kRanking, false, 503, "busy"},
      {"error after ok", [](ScriptedHttp& h) { h.SetOk("name", "x"); h.SetError("name"); }, kName, true, 0, ""},
      {"other endpoint untouched", [](ScriptedHttp& h) { h.SetOk("ranking", "r"); }, kName, true, 0, ""},
      {"unknown endpoint", [](ScriptedHttp& h) { h.SetOk("name", "x"); }, "http://service.test/x", true, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh client per case, so that no script set by one case can answer in the next.
    ScriptedHttp http = GameLike();
    c.script(http);
    // Sets the client's clock before the request is made; the answer is then due one frame later.
    http.Poll(0);
    auto r = http.Get(c.url);
    EXPECT_FALSE(r->done());
    http.Poll(kFrame);
    ASSERT_TRUE(r->done());
    EXPECT_EQ(r->result().connectionError, c.connectionError);
    EXPECT_EQ(r->result().status, c.status);
    EXPECT_EQ(r->result().body, c.body);
  }
}

TEST(ScriptedHttp, NeverAndDelayByGameTime) {
  ScriptedHttp http = GameLike();
  http.SetNever("name");
  http.SetOk("ranking", "r");
  http.SetDelay("ranking", 2.0);
  http.Poll(0);
  // Both requests are made at time 0, so the 2 s delay ends at 120 / 60.
  auto never = http.Get(kName);
  auto delayed = http.Get(kRanking);
  // 2 s of 1/60 s frames end at frame 120 exactly, not one frame later from float drift.
  EXPECT_EQ(FramesUntilDone(http, *delayed, 1, 200), 120);
  EXPECT_FALSE(never->done());

  // A behaviour set later does not change a request already made.
  http.SetOk("name", "late");
  // Goes on with frames 121 to 180, since game time must not run backwards between the calls.
  EXPECT_EQ(FramesUntilDone(http, *never, 121, 60), -1);
  // A new request does take up the "late" answer, and without a delay it is done in the first
  // frame polled, 181.
  auto now = http.Get(kName);
  EXPECT_EQ(FramesUntilDone(http, *now, 181, 5), 181);
}

TEST(ScriptedHttp, BodyOverTheCapIsAConnectionError) {
  ScriptedHttp http = GameLike();
  // Five bytes against a cap of 4: the scripted success turns into an error.
  http.SetOk("name", "12345");
  auto r = http.Get(kName, {.maxBody = 4});
  http.Poll(kFrame);
  ASSERT_TRUE(r->done());
  EXPECT_TRUE(r->result().connectionError);
}

TEST(ScriptedHttp, RecordsEveryRequest) {
  TheRecorder().Clear();
  ScriptedHttp http = GameLike();
  http.SetNever("name");
  SetCurrentFrame(3);
  // The returned request is dropped and no Poll follows: Get itself makes the record, whether the
  // endpoint never answers or is unknown.
  http.Get(kName);
  SetCurrentFrame(4);
  http.Get("http://service.test/x");
  ASSERT_EQ(TheRecorder().http.size(), 2u);
  EXPECT_EQ(TheRecorder().http[0].frame, 3);
  EXPECT_EQ(TheRecorder().http[0].url, kName);
  EXPECT_EQ(TheRecorder().http[1].frame, 4);
  SetCurrentFrame(0);
  TheRecorder().Clear();
}

}  // namespace
}  // namespace vt

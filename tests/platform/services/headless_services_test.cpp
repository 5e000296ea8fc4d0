/*
 * Checks the services used when there is no screen or device: review, share, vibration and system
 * calls that write what was asked into the shared recorder. Review and share requests are answered
 * only at a later Poll, so each test makes the call, sees no answer yet, polls, and then reads
 * both the answer and the record. Records carry the frame number current at the call, which the
 * tests set by hand. Recorder, log and frame number are global, so the fixture clears the recorder
 * around each test, the log before it and the frame number after it.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "platform/engine/log.h"
#include "platform/engine/recorder.h"
#include "platform/services/scripted_review.h"
#include "platform/services/scripted_share.h"
#include "platform/services/system.h"
#include "platform/services/vibrator.h"

namespace vt {
namespace {

class HeadlessServicesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    log::SetTerminal(false);
    log::ClearRecorded();
    TheRecorder().Clear();
  }
  void TearDown() override {
    SetCurrentFrame(0);
    TheRecorder().Clear();
  }
};

TEST_F(HeadlessServicesTest, ReviewRequestThenLaunch) {
  // Both outcomes run through the same steps. The error case stops once its code is checked, since
  // it has no review info to launch with.
  for (bool ok : {true, false}) {
    SCOPED_TRACE(ok ? "ok" : "error");
    TheRecorder().Clear();
    ScriptedReview review;
    review.SetOk(ok);
    SetCurrentFrame(2);
    auto request = review.RequestReviewFlow();
    EXPECT_FALSE(request->done());
    review.Poll(1);
    ASSERT_TRUE(request->done());
    EXPECT_EQ(request->ok(), ok);
    EXPECT_EQ(request->errorCode(), ok ? 0 : ScriptedReview::kErrorCode);
    if (!ok) continue;
    SetCurrentFrame(3);
    auto launch = review.LaunchReviewFlow(request->value());
    EXPECT_FALSE(launch->done());
    review.Poll(2);
    EXPECT_TRUE(launch->ok());
    const auto& r = TheRecorder().reviews;
    ASSERT_EQ(r.size(), 2u);
    // The records hold frames 2 and 3, set before each call; the times 1 and 2 given to Poll play
    // no part in them.
    EXPECT_EQ(r[0].frame, 2);
    EXPECT_EQ(r[0].call, "request");
    EXPECT_EQ(r[1].frame, 3);
    EXPECT_EQ(r[1].call, "launch");
  }
}

// The first 24 bytes of a PNG are all the reader needs.
std::string TempPath(const std::string& name) {
  // The process id in the name keeps test runs going on at the same time from writing each other's
  // files.
  return (std::filesystem::temp_directory_path() / (std::to_string(getpid()) + "-" + name)).string();
}

std::string WritePngHeader(const std::string& name, uint32_t w, uint32_t h) {
  auto path = TempPath(name);
  // Signature, chunk length and chunk name fill the first 16 bytes; the loop then writes the width
  // at 16 and the height at 20, highest byte first. A width of 1080 is 0x0438, so its bytes are 0,
  // 0, 4, 0x38.
  unsigned char bytes[24] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
  for (int i = 0; i < 4; ++i) {
    bytes[16 + i] = static_cast<unsigned char>(w >> (24 - 8 * i));
    bytes[20 + i] = static_cast<unsigned char>(h >> (24 - 8 * i));
  }
  // The stream is a temporary, closed at the end of this statement, so the file is complete before
  // its path is returned.
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<char*>(bytes), sizeof bytes);
  return path;
}

TEST_F(HeadlessServicesTest, ShareRecordsPictureSizeAndCallsBackNextPoll) {
  std::string png = WritePngHeader("vt_share_test.png", 1080, 1920);
  ScriptedShare share;
  share.SetResult("NotShared");
  std::vector<std::string> results;
  SetCurrentFrame(90);
  share.Share({.file = png, .subject = "Vortank", .text = "t", .url = "u"},
              [&](const std::string& result, const std::string& target) { results.push_back(result + "|" + target); });
  EXPECT_TRUE(results.empty());
  share.Poll(1);
  EXPECT_EQ(results, std::vector<std::string>{"NotShared|"});
  // The answer was used up by the first Poll; a second one must not call back again.
  share.Poll(2);
  EXPECT_EQ(results.size(), 1u);

  const auto& r = TheRecorder().shares;
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].frame, 90);
  EXPECT_EQ(r[0].file, png);
  EXPECT_EQ(r[0].subject, "Vortank");
  EXPECT_EQ(r[0].width, 1080);
  EXPECT_EQ(r[0].height, 1920);
  std::remove(png.c_str());
}

TEST_F(HeadlessServicesTest, ShareOfAnUnreadablePictureRecordsZeroSize) {
  auto notPng = TempPath("vt_share_not.png");
  std::ofstream(notPng) << "GIF89a this is not a png at all";
  // Two ways to be unreadable: a file with the wrong signature, and no file at all. Neither stops
  // the share, which still answers "Shared"; only the recorded size falls to 0 by 0, with a line
  // in the log.
  for (const std::string& file : {notPng, std::string("/nonexistent/Vortank.png")}) {
    SCOPED_TRACE(file);
    TheRecorder().Clear();
    log::ClearRecorded();
    ScriptedShare share;
    std::string result;
    share.Share({.file = file, .subject = "", .text = "", .url = ""}, [&](const std::string& r, const std::string&) { result = r; });
    share.Poll(1);
    EXPECT_EQ(result, "Shared");
    ASSERT_EQ(TheRecorder().shares.size(), 1u);
    EXPECT_EQ(TheRecorder().shares[0].width, 0);
    EXPECT_EQ(TheRecorder().shares[0].height, 0);
    EXPECT_TRUE(log::Contains("share: cannot read the picture size of '" + file + "'"));
  }
  std::remove(notPng.c_str());
}

TEST_F(HeadlessServicesTest, VibratorAndSystemRecord) {
  RecordingVibrator vibrator;
  SetCurrentFrame(12);
  vibrator.Vibrate(50);
  // In the pattern, pauses and pulses take turns, starting with a pause. The record keeps only the
  // pulses: 100 + 200 = 300 ms, without the 0 and the 50.
  vibrator.Vibrate({0, 100, 50, 200}, -1);
  EXPECT_TRUE(vibrator.HasVibrator());
  ASSERT_EQ(TheRecorder().vibrations.size(), 2u);
  EXPECT_EQ(TheRecorder().vibrations[0].frame, 12);
  EXPECT_EQ(TheRecorder().vibrations[0].ms, 50);
  EXPECT_EQ(TheRecorder().vibrations[1].ms, 300);

  HeadlessSystem system;
  system.OpenUrl("https://example.test/store");
  // Checked between the two calls, so the flag can only come from Quit and not from opening a
  // link.
  EXPECT_FALSE(TheRecorder().quit);
  system.Quit();
  EXPECT_EQ(TheRecorder().urls, std::vector<std::string>{"https://example.test/store"});
  EXPECT_TRUE(TheRecorder().quit);
}

}  // namespace
}  // namespace vt

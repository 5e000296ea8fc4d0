/*
 * Measures the game's sound files and tests the code that loads them. The clips in kClips go
 * through LoadClip, and their samples are checked for level, offset, clicks and loudness; the
 * other tests use a missing name, a broken file and byte strings built by Wav for ParseWav. A
 * failed load shows as an empty clip plus a log line, which is why the fixture clears the log
 * first. Loaded clips are cached, so a test that changes VT_ASSETS_DIR must also call
 * ClearClipCache.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "platform/audio/audio.h"
#include "platform/engine/log.h"

namespace vt {
namespace {

// The loop flag picks the checks on a clip's ends: a loop must join up with itself, while a
// one-shot must start and end near rest.
struct ClipCase {
  const char* name;
  float cueScale;  // the volume the game plays it at
  bool loop;
};

// Every clip the game uses, at its cue volume.
constexpr ClipCase kClips[] = {
    {"shot", 1.0f, false},       {"hit", 0.35f, false},       {"hitBullets", 0.15f, false},
    {"crash", 1.0f, false},      {"reload", 0.25f, false},    {"playerFound", 0.5f, false},
    {"click", 0.5f, false},      {"beep", 0.5f, false},       {"win", 0.5f, false},
    {"lose", 0.25f, false},      {"good", 1.0f, false},       {"timeSeconds", 0.25f, false},
    {"timeFinish", 0.35f, false}, {"whoosh", 1.0f, false},    {"write", 1.0f, true},
    {"birds", 1.0f, true},
};

// A jump of this much between neighbouring samples, where the sound should be at rest or
// continuous, is an audible click (about -40 dBFS).
constexpr int kClickStep = 330;

// Returns the highest RMS of any stretch of `window` samples, as a fraction of full scale, by
// sliding a sum of squares along the clip. With window 2 and samples 3, 4, 0 the sums are 25 and
// then 16, so the best mean is 12.5. A clip shorter than the window is averaged over its own
// length, and an empty one gives 0.
double LoudestRms(const std::vector<int16_t>& s, size_t window) {
  window = std::min(window, s.size());
  double sum = 0, best = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    sum += double(s[i]) * s[i];
    // The squares are whole numbers whose sums a double holds exactly at these sizes, so adding
    // and subtracting builds up no rounding error.
    if (i >= window) sum -= double(s[i - window]) * s[i - window];
    if (i + 1 >= window) best = std::max(best, sum / window);
  }
  return std::sqrt(best) / 32768;
}

class ClipsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    log::SetTerminal(false);
    log::ClearRecorded();
  }
};

TEST_F(ClipsTest, EveryClipIsAClean16BitMonoWav) {
  for (const auto& c : kClips) {
    SCOPED_TRACE(c.name);
    ClipRef clip = LoadClip(c.name);
    // Must be an assert: the code below divides by the sample count and indexes both ends.
    ASSERT_FALSE(clip->samples.empty()) << "missing or unreadable";
    const auto& s = clip->samples;
    EXPECT_EQ(clip->sampleRate, 44100);
    EXPECT_NEAR(clip->length, s.size() / 44100.0, 1e-9);

    const std::string path = std::string(std::getenv("VT_ASSETS_DIR") ? std::getenv("VT_ASSETS_DIR") : VT_SOURCE_ASSETS) +
                             "/sounds/" + c.name + ".wav";
    std::ifstream f(path, std::ios::binary);
    // Filled with zeros, so a file that can't be opened or is too short fails the two checks
    // below. Bytes 22 and 34 are the low bytes of the channel count and the bits per sample in a
    // plain 44-byte header.
    std::string header(44, '\0');
    f.read(header.data(), 44);
    EXPECT_EQ(header[22], 1) << "mono";
    EXPECT_EQ(header[34], 16) << "16-bit";

    int peak = 0;
    double sum = 0;
    // Widened to int first, because the magnitude of -32768 doesn't fit in 16 bits.
    for (int16_t v : s) peak = std::max(peak, std::abs(int(v))), sum += v;
    EXPECT_GT(peak, 3000) << "silent";
    EXPECT_LT(peak, 32000) << "clipped at full scale";
    // 33 of 32768 is about 0.1% of full scale.
    EXPECT_LT(std::abs(sum / s.size()), 33.0) << "DC offset";

    if (c.loop) {
      // The seam joins the end to the start: equal values and an unbroken slope.
      const int n = static_cast<int>(s.size());
      // The jump is the step a listener hears from the last sample to the first. An end of 100,
      // 200 and a start of 300, 400 give a jump and both slopes of 100, so the seam is smooth.
      const int jump = s[0] - s[n - 1], slopeBefore = s[n - 1] - s[n - 2], slopeAfter = s[1] - s[0];
      EXPECT_LE(std::abs(jump), kClickStep) << "seam value";
      EXPECT_LE(std::abs(jump - slopeBefore), kClickStep) << "seam slope coming in";
      EXPECT_LE(std::abs(slopeAfter - jump), kClickStep) << "seam slope going out";
      EXPECT_GT(clip->length, 1.0);
    } else {
      EXPECT_LE(std::abs(int(s.front())), kClickStep) << "starts with a click";
      EXPECT_LE(std::abs(int(s.back())), kClickStep) << "ends with a click";
    }
  }
  EXPECT_FALSE(log::Contains("audio:"));
}

TEST_F(ClipsTest, NoCueIsLouderThanTheShotAtItsVolume) {
  // Loudest 50 ms, scaled by the cue volume, against the shot at full volume.
  const double shot = LoudestRms(LoadClip("shot")->samples, 2205);
  for (const auto& c : kClips) {
    SCOPED_TRACE(c.name);
    const double rms = LoudestRms(LoadClip(c.name)->samples, 2205) * c.cueScale;
    // The margin of 0.5 dB lets a cue exceed the shot by about 6%. The shot itself comes out at 0
    // dB.
    EXPECT_LE(20 * std::log10(rms / shot), 0.5);
  }
}

TEST_F(ClipsTest, MissingClipIsOneLogLineAndSilence) {
  ClipRef a = LoadClip("noSuchSound");
  ClipRef b = LoadClip("noSuchSound");
  // The failed load is cached too: both calls return the same clip, and the second adds no log
  // line.
  EXPECT_EQ(a, b);
  EXPECT_EQ(a->name, "noSuchSound");
  EXPECT_TRUE(a->samples.empty());
  EXPECT_EQ(a->length, 0);
  const auto lines = log::Recorded();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("audio: "), std::string::npos);
  EXPECT_NE(lines[0].find("noSuchSound"), std::string::npos);
}

TEST_F(ClipsTest, BrokenFileIsOneLogLineAndSilence) {
  const auto dir = std::filesystem::temp_directory_path() / ("vt_audio_test_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir / "sounds");
  std::ofstream(dir / "sounds" / "broken.wav", std::ios::binary) << "RIFF\x10\0\0\0WAVEjunk";
  const char* old = std::getenv("VT_ASSETS_DIR");
  const std::string saved = old ? old : "";
  setenv("VT_ASSETS_DIR", dir.c_str(), 1);
  // Cleared after the switch so that the lookup goes to the new directory, and again at the end so
  // that later tests don't get clips cached from it.
  ClearClipCache();

  ClipRef clip = LoadClip("broken");
  EXPECT_TRUE(clip->samples.empty());
  EXPECT_EQ(clip->name, "broken");
  EXPECT_TRUE(log::Contains("audio: sound 'broken' is not a usable WAV"));

  if (old) setenv("VT_ASSETS_DIR", saved.c_str(), 1);
  else unsetenv("VT_ASSETS_DIR");
  ClearClipCache();
  std::filesystem::remove_all(dir);
}

// Builds a WAV with a 44-byte header. The samples are written as 16-bit words whatever `bits`
// says, and extraDataBytes only raises the declared data size: two samples with 100 extra declare
// 104 bytes but hold 4.
std::string Wav(int format, int channels, int bits, const std::vector<int16_t>& data, int extraDataBytes = 0) {
  std::string s;
  auto p16 = [&](int v) { s.push_back(char(v & 0xff)), s.push_back(char((v >> 8) & 0xff)); };
  auto p32 = [&](uint32_t v) { p16(int(v & 0xffff)), p16(int(v >> 16)); };
  const uint32_t bytes = uint32_t(data.size() * 2);
  s += "RIFF";
  // The RIFF size leaves out its own first 8 bytes: 44 + bytes - 8.
  p32(36 + bytes);
  s += "WAVEfmt ";
  p32(16), p16(format), p16(channels), p32(44100), p32(44100 * channels * bits / 8), p16(channels * bits / 8), p16(bits);
  s += "data";
  p32(bytes + extraDataBytes);
  for (int16_t v : data) p16(v);
  return s;
}

// Format 1 is PCM and 3 is float. Stereo samples are interleaved and averaged per pair: 1000 and
// 3000 give 2000, -2000 and 0 give -1000.
TEST_F(ClipsTest, ParseWavTakesPcm16AndRejectsTheRest) {
  struct Case {
    const char* name;
    std::string bytes;
    bool ok;
    std::vector<int16_t> samples;
  };
  const Case cases[] = {
      {"mono", Wav(1, 1, 16, {0, 1000, -1000}), true, {0, 1000, -1000}},
      {"stereo mixed down", Wav(1, 2, 16, {1000, 3000, -2000, 0}), true, {2000, -1000}},
      {"float samples", Wav(3, 1, 16, {0, 1}), false, {}},
      {"8-bit", Wav(1, 1, 8, {0, 1}), false, {}},
      {"data runs past the end", Wav(1, 1, 16, {0, 1}, 100), false, {}},
      {"not a RIFF file", "ID3\x03 something else entirely", false, {}},
      {"empty", "", false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    AudioClip clip;
    std::string err;
    EXPECT_EQ(ParseWav(c.bytes, clip, err), c.ok) << err;
    if (c.ok) EXPECT_EQ(clip.samples, c.samples);
    else EXPECT_FALSE(err.empty());
  }
}

}  // namespace
}  // namespace vt

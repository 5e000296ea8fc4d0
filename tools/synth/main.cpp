// vt_synth: synthesises every sound clip of the game as 16-bit mono 44.1 kHz WAV.
// The output is deterministic: the same files, byte for byte, on every run.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "tools/synth/clips.h"

namespace synth {
namespace {

constexpr double kPeakCeiling = 0.89;  // -1 dBFS, headroom for the resampler

double Db(double v) { return 20 * std::log10(std::max(v, 1e-9)); }

// Loudness in the manner of ITU-R BS.1770: K-weighting, then the loudest 400 ms window.
// Short sounds come out quieter than long ones at the same peak, as they sound.
double MomentaryLoudness(const Buf& in, bool loop) {
  Buf k = in;
  if (loop) k.insert(k.end(), in.begin(), in.end());  // windows wrap round a loop
  auto shelf = Biquad::HighShelf(1500, 1 / std::sqrt(2.0), 4.0);
  auto high = Biquad::HighPass(38, 0.5);
  for (auto& v : k) v = high(shelf(v));
  const size_t win = Samples(0.4), step = Samples(0.01);
  k.resize(std::max(k.size(), win), 0.0);
  double best = 1e-12;
  for (size_t at = 0; at + win <= k.size(); at += step) {
    double sum = 0;
    for (size_t i = at; i < at + win; ++i) sum += k[i] * k[i];
    best = std::max(best, sum / win);
  }
  return -0.691 + 10 * std::log10(best);
}

double LoudestRms(const Buf& b, double window) {
  const size_t win = std::min(b.size(), Samples(window));
  double best = 0, sum = 0;
  for (size_t i = 0; i < b.size(); ++i) {
    sum += b[i] * b[i];
    if (i >= win) sum -= b[i - win] * b[i - win];
    if (i + 1 >= win) best = std::max(best, sum / win);
  }
  return std::sqrt(std::max(best, 0.0));
}

// One-shots start and end at rest; a loop keeps its shape and only loses its mean.
void Finish(Buf& b, bool loop) {
  if (!loop) FadeEdges(b, 0.0005, 0.005);
  double mean = 0;
  for (double v : b) mean += v;
  mean /= b.size();
  if (loop) {
    for (auto& v : b) v -= mean;
    return;
  }
  // Subtracting a flat mean would leave a step at both ends; a Hann-shaped correction
  // with the same area takes the offset out and keeps the ends at zero. It is far below
  // hearing (one bump over the whole clip).
  const size_t n = b.size();
  for (size_t i = 0; i < n; ++i) b[i] -= 2 * mean * std::pow(std::sin(kPi * (i + 0.5) / n), 2);
}

bool WriteWav(const std::string& path, const Buf& b) {
  std::string out;
  auto put16 = [&](uint16_t v) { out.push_back(char(v & 0xff)), out.push_back(char(v >> 8)); };
  auto put32 = [&](uint32_t v) { put16(uint16_t(v & 0xffff)), put16(uint16_t(v >> 16)); };
  const auto bytes = static_cast<uint32_t>(b.size() * 2);
  out += "RIFF";
  put32(36 + bytes);
  out += "WAVEfmt ";
  put32(16), put16(1), put16(1), put32(44100), put32(44100 * 2), put16(2), put16(16);
  out += "data";
  put32(bytes);
  for (double v : b) put16(static_cast<uint16_t>(static_cast<int16_t>(std::lround(std::clamp(v, -1.0, 1.0) * 32767))));
  std::ofstream f(path, std::ios::binary);
  f.write(out.data(), static_cast<std::streamsize>(out.size()));
  return static_cast<bool>(f);
}

}  // namespace
}  // namespace synth

int main(int argc, char** argv) {
  using namespace synth;
  CLI::App app{"Synthesises the game's sound clips as 16-bit mono 44.1 kHz WAV files."};
  std::string outDir;
  bool quiet = false;
  app.add_option("--out", outDir, "folder to write <name>.wav into")->required();
  app.add_flag("--quiet", quiet, "no level report");
  CLI11_PARSE(app, argc, argv);

  std::error_code ec;
  std::filesystem::create_directories(outDir, ec);
  if (ec) {
    std::fprintf(stderr, "synth: cannot make %s: %s\n", outDir.c_str(), ec.message().c_str());
    return 1;
  }

  // The shot at full volume is the yardstick every cue is balanced against.
  double shotLoudness = 0;
  if (!quiet)
    std::printf("%-12s %6s %9s %6s %11s %11s %9s\n", "clip", "sec", "peak dBFS", "scale", "cue peak dB",
                "cue RMS dB", "LU/shot");
  for (const ClipSpec& c : AllClips()) {
    Buf b = c.make();
    Finish(b, c.loop);
    Scale(b, kPeakCeiling / Peak(b));
    const double cueDb = Db(c.cueScale);
    const double loudness = MomentaryLoudness(b, c.loop) + cueDb;
    if (c.name == "shot") shotLoudness = loudness;
    const double over = loudness - shotLoudness - c.ceilingLu;
    if (over > 0) Scale(b, std::pow(10, -over / 20));
    const std::string path = outDir + "/" + c.name + ".wav";
    if (!WriteWav(path, b)) {
      std::fprintf(stderr, "synth: cannot write %s\n", path.c_str());
      return 1;
    }
    if (!quiet)
      std::printf("%-12s %6.2f %9.1f %6.2f %11.1f %11.1f %9.1f\n", c.name.c_str(), b.size() / kRate, Db(Peak(b)),
                  c.cueScale, Db(Peak(b)) + cueDb, Db(LoudestRms(b, 0.05)) + cueDb,
                  MomentaryLoudness(b, c.loop) + cueDb - shotLoudness);
  }
  return 0;
}

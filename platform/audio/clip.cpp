/*
 * Turns named WAV files into shared clips of mono 16-bit samples and keeps them in a process-wide
 * cache. Setting a clip field from a value leads to LoadClip, which reads the file, has ParseWav
 * decode its bytes and stores the result under the sound's name, all while holding one mutex. A
 * sound that cannot be opened or decoded still gives a clip, only one without samples, so callers
 * need no error path.
 */
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

#include "platform/audio/audio.h"
#include "platform/engine/log.h"

namespace vt {
namespace {

// The caller makes sure four bytes exist at this offset. The cast through unsigned char stops a
// byte such as 0x80 from being sign-extended over the higher bytes.
uint32_t Le32(const std::string& b, size_t at) {
  auto u = [&](size_t i) { return static_cast<uint32_t>(static_cast<unsigned char>(b[at + i])); };
  return u(0) | u(1) << 8 | u(2) << 16 | u(3) << 24;
}
uint16_t Le16(const std::string& b, size_t at) {
  auto u = [&](size_t i) { return static_cast<uint16_t>(static_cast<unsigned char>(b[at + i])); };
  return static_cast<uint16_t>(u(0) | u(1) << 8);
}

std::string SoundsDir() {
  if (const char* v = std::getenv("VT_ASSETS_DIR"); v && *v) return std::string(v) + "/sounds";
  return std::string(VT_SOURCE_ASSETS) + "/sounds";
}

std::mutex cacheMutex;
std::map<std::string, ClipRef>& Cache() {
  static std::map<std::string, ClipRef> cache;
  return cache;
}

}  // namespace

bool ParseWav(const std::string& b, AudioClip& out, std::string& err) {
  if (b.size() < 12 || b.compare(0, 4, "RIFF") != 0 || b.compare(8, 4, "WAVE") != 0)
    return err = "not a RIFF/WAVE file", false;
  int channels = 0, bits = 0, format = 0;
  uint32_t rate = 0;
  size_t at = 12;
  while (at + 8 <= b.size()) {
    const std::string id = b.substr(at, 4);
    const uint32_t size = Le32(b, at + 4);
    const size_t body = at + 8;
    // Written as a subtraction because the loop condition already keeps body within the buffer, so
    // the difference cannot wrap.
    if (size > b.size() - body) return err = "chunk '" + id + "' runs past the end", false;
    if (id == "fmt ") {
      if (size < 16) return err = "short fmt chunk", false;
      format = Le16(b, body);
      channels = Le16(b, body + 2);
      rate = Le32(b, body + 4);
      bits = Le16(b, body + 14);
    } else if (id == "data") {
      // A data chunk met before any fmt chunk finds format still 0 and is refused here. Past this
      // test channels is 1 or 2, so the divisions below never divide by zero.
      if (format != 1 || bits != 16 || (channels != 1 && channels != 2) || rate == 0 || rate > 192000)
        return err = fmt::format("unsupported format (format {}, {} bits, {} channels, {} Hz); want 16-bit PCM",
                                 format, bits, channels, rate),
               false;
      // A partial frame at the end is dropped: 10 bytes of stereo make 2 frames.
      const size_t frames = size / (2 * channels);
      out.samples.resize(frames);
      for (size_t i = 0; i < frames; ++i) {
        int sum = 0;
        for (int c = 0; c < channels; ++c) sum += static_cast<int16_t>(Le16(b, body + (i * channels + c) * 2));
        // Stereo is averaged to mono, so left 100 and right -50 give 25, and the result always
        // fits 16 bits.
        out.samples[i] = static_cast<int16_t>(sum / channels);
      }
      out.sampleRate = static_cast<int>(rate);
      out.length = static_cast<double>(frames) / rate;
      return true;
    }
    at = body + size + (size & 1);  // chunks are padded to even sizes
  }
  return err = "no data chunk", false;
}

ClipRef LoadClip(const std::string& name) {
  std::lock_guard lock(cacheMutex);
  auto& cache = Cache();
  if (auto it = cache.find(name); it != cache.end()) return it->second;

  auto clip = std::make_shared<AudioClip>();
  clip->name = name;
  const std::string path = SoundsDir() + "/" + name + ".wav";
  std::ifstream in(path, std::ios::binary);
  std::string err;
  if (!in) {
    Logf("audio: cannot open sound '{}' ({}); it plays silent", name, path);
  } else {
    std::stringstream bytes;
    bytes << in.rdbuf();
    AudioClip parsed;
    if (ParseWav(bytes.str(), parsed, err)) {
      clip->samples = std::move(parsed.samples);
      clip->sampleRate = parsed.sampleRate;
      clip->length = parsed.length;
    } else {
      Logf("audio: sound '{}' is not a usable WAV ({}): {}; it plays silent", name, path, err);
    }
  }
  // Failures are cached too: a missing sound is logged once and not looked for again until
  // ClearClipCache.
  cache.emplace(name, clip);
  return clip;
}

void ClearClipCache() {
  std::lock_guard lock(cacheMutex);
  Cache().clear();
}

bool FieldTraits<ClipRef>::Set(ClipRef& f, const Value& v, std::string& err) {
  // Null is a valid value and clears the field. A name whose file is missing is no error either;
  // LoadClip logs it.
  if (std::holds_alternative<std::monostate>(v)) return f.reset(), true;
  std::string name;
  if (!FieldTraits<std::string>::Set(name, v, err)) return err = "expected a sound name", false;
  f = LoadClip(name);
  return true;
}

}  // namespace vt

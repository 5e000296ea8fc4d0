#pragma once
// A small kit for synthesising the game's sounds: buffers of doubles at 44.1 kHz,
// a seeded noise source, oscillators, envelopes and filters.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <numbers>
#include <vector>

namespace synth {

constexpr double kRate = 44100;
constexpr double kPi = std::numbers::pi;
using Buf = std::vector<double>;

inline size_t Samples(double seconds) { return static_cast<size_t>(std::lround(seconds * kRate)); }
inline Buf Silence(double seconds) { return Buf(Samples(seconds), 0.0); }

// splitmix64: the same sequence on every machine and compiler, unlike std::*_distribution.
class Rng {
 public:
  explicit Rng(uint64_t seed) : s_(seed) {}
  uint64_t Next() {
    uint64_t z = (s_ += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
  }
  double Uniform() { return static_cast<double>(Next() >> 11) * 0x1.0p-53; }
  double Range(double a, double b) { return a + (b - a) * Uniform(); }
  double Noise() { return Uniform() * 2 - 1; }

 private:
  uint64_t s_;
};

// Mixes `src` into `dst` starting at `at` seconds, growing `dst` when needed.
inline void Mix(Buf& dst, const Buf& src, double at = 0, double gain = 1) {
  const size_t start = Samples(at);
  if (dst.size() < start + src.size()) dst.resize(start + src.size(), 0.0);
  for (size_t i = 0; i < src.size(); ++i) dst[start + i] += gain * src[i];
}

inline Buf WhiteNoise(double seconds, Rng& rng) {
  Buf b(Samples(seconds));
  for (auto& v : b) v = rng.Noise();
  return b;
}

// A sine whose frequency (Hz) and amplitude are functions of time; the phase is
// integrated, so sweeps stay smooth. Starts at phase 0, so at zero.
inline Buf Sweep(double seconds, const std::function<double(double)>& freq,
                 const std::function<double(double)>& amp) {
  Buf b(Samples(seconds));
  double phase = 0;
  for (size_t i = 0; i < b.size(); ++i) {
    const double t = i / kRate;
    b[i] = amp(t) * std::sin(phase);
    phase += 2 * kPi * freq(t) / kRate;
  }
  return b;
}

// A decaying sine partial with a short linear attack, the brick of chimes and metal.
inline Buf Partial(double seconds, double freq, double decay, double amp = 1, double attack = 0.002) {
  return Sweep(seconds, [freq](double) { return freq; },
               [=](double t) { return amp * std::min(1.0, t / attack) * std::exp(-t / decay); });
}

// Envelope helpers, all of time in seconds.
inline void ApplyEnvelope(Buf& b, const std::function<double(double)>& env) {
  for (size_t i = 0; i < b.size(); ++i) b[i] *= env(i / kRate);
}
inline double Decay(double t, double tau) { return std::exp(-t / tau); }
// 0 at t=0 rising to 1 at t=len along half a cosine.
inline double RaisedCosine(double t, double len) {
  if (t >= len) return 1;
  if (t <= 0) return 0;
  return 0.5 - 0.5 * std::cos(kPi * t / len);
}
inline void FadeEdges(Buf& b, double in, double out) {
  const double total = b.size() / kRate;
  ApplyEnvelope(b, [&](double t) { return RaisedCosine(t, in) * RaisedCosine(total - t - 1 / kRate, out); });
}

// Robert Bristow-Johnson's biquads, direct form I.
class Biquad {
 public:
  static Biquad LowPass(double fc, double q) { return Make(fc, q, Kind::Low, 0); }
  static Biquad HighPass(double fc, double q) { return Make(fc, q, Kind::High, 0); }
  static Biquad BandPass(double fc, double q) { return Make(fc, q, Kind::Band, 0); }
  static Biquad HighShelf(double fc, double q, double gainDb) { return Make(fc, q, Kind::Shelf, gainDb); }

  double operator()(double x) {
    const double y = b0_ * x + b1_ * x1_ + b2_ * x2_ - a1_ * y1_ - a2_ * y2_;
    x2_ = x1_, x1_ = x, y2_ = y1_, y1_ = y;
    return y;
  }
  void Run(Buf& b) {
    for (auto& v : b) v = (*this)(v);
  }

 private:
  enum class Kind { Low, High, Band, Shelf };
  static Biquad Make(double fc, double q, Kind kind, double gainDb) {
    const double w = 2 * kPi * fc / kRate, c = std::cos(w), alpha = std::sin(w) / (2 * q);
    double b0, b1, b2, a0, a1, a2;
    switch (kind) {
      case Kind::Low: b0 = (1 - c) / 2, b1 = 1 - c, b2 = (1 - c) / 2, a0 = 1 + alpha, a1 = -2 * c, a2 = 1 - alpha; break;
      case Kind::High: b0 = (1 + c) / 2, b1 = -(1 + c), b2 = (1 + c) / 2, a0 = 1 + alpha, a1 = -2 * c, a2 = 1 - alpha; break;
      case Kind::Band: b0 = alpha, b1 = 0, b2 = -alpha, a0 = 1 + alpha, a1 = -2 * c, a2 = 1 - alpha; break;
      case Kind::Shelf:
      default: {
        const double A = std::pow(10, gainDb / 40), s = 2 * std::sqrt(A) * alpha;
        b0 = A * ((A + 1) + (A - 1) * c + s);
        b1 = -2 * A * ((A - 1) + (A + 1) * c);
        b2 = A * ((A + 1) + (A - 1) * c - s);
        a0 = (A + 1) - (A - 1) * c + s;
        a1 = 2 * ((A - 1) - (A + 1) * c);
        a2 = (A + 1) - (A - 1) * c - s;
      }
    }
    Biquad f;
    f.b0_ = b0 / a0, f.b1_ = b1 / a0, f.b2_ = b2 / a0, f.a1_ = a1 / a0, f.a2_ = a2 / a0;
    return f;
  }
  double b0_ = 1, b1_ = 0, b2_ = 0, a1_ = 0, a2_ = 0;
  double x1_ = 0, x2_ = 0, y1_ = 0, y2_ = 0;
};

// A state-variable filter (topology-preserving form) that stays stable while its cutoff
// moves every sample, for sweeps such as the whoosh.
class Svf {
 public:
  struct Out {
    double low, band, high;
  };
  Out operator()(double x, double fc, double q) {
    const double g = std::tan(kPi * std::min(fc, 0.45 * kRate) / kRate), k = 1 / q;
    const double h = (x - (k + g) * s1_ - s2_) / (1 + k * g + g * g);
    const double band = g * h + s1_;
    const double low = g * band + s2_;
    s1_ = g * h + band;
    s2_ = g * band + low;
    return {low, band, h};
  }

 private:
  double s1_ = 0, s2_ = 0;
};

inline double Peak(const Buf& b) {
  double p = 0;
  for (double v : b) p = std::max(p, std::abs(v));
  return p;
}
// Soft clipping: the peak goes to 1 first, so `drive` alone says how hard it bites.
inline void Saturate(Buf& b, double drive) {
  const double in = drive / std::max(Peak(b), 1e-12), norm = std::tanh(drive);
  for (auto& v : b) v = std::tanh(v * in) / norm;
}
inline void Scale(Buf& b, double gain) {
  for (auto& v : b) v *= gain;
}


}  // namespace synth

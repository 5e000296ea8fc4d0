#include "tools/synth/clips.h"

#include <algorithm>
#include <cmath>

namespace synth {
namespace {

// A bell-like chime note: a bright fundamental with quicker, quieter overtones.
Buf Chime(double freq, double seconds, double decay, double amp = 1) {
  Buf b = Partial(seconds, freq, decay, amp, 0.003);
  Mix(b, Partial(seconds, freq * 2.0, decay * 0.5, amp * 0.32, 0.002));
  Mix(b, Partial(seconds, freq * 3.01, decay * 0.3, amp * 0.12, 0.002));
  Mix(b, Partial(seconds, freq * 4.17, decay * 0.2, amp * 0.05, 0.002));
  Mix(b, Partial(seconds, freq * 1.003, decay, amp * 0.25, 0.003));  // a slow beat for shimmer
  return b;
}

// Filtered noise shaped by an exponential decay.
Buf NoiseBurst(Rng& rng, double seconds, double tau, Biquad filter, double attack = 0.0005) {
  Buf b = WhiteNoise(seconds, rng);
  filter.Run(b);
  ApplyEnvelope(b, [=](double t) { return std::min(1.0, t / attack) * Decay(t, tau); });
  return b;
}

Buf Shot() {
  Rng rng(101);
  const double len = 0.45;
  // Body: a sine falling from 170 to 55 Hz; the upper part carries it on small speakers.
  Buf b = Sweep(len, [](double t) { return 55 + 115 * Decay(t, 0.04); },
                [](double t) { return std::min(1.0, t / 0.001) * Decay(t, 0.11); });
  Mix(b, Sweep(len, [](double t) { return 110 + 190 * Decay(t, 0.025); },
               [](double t) { return 0.45 * std::min(1.0, t / 0.001) * Decay(t, 0.05); }));
  Mix(b, NoiseBurst(rng, len, 0.012, Biquad::LowPass(3500, 0.7)), 0, 0.55);  // the crack
  Mix(b, NoiseBurst(rng, len, 0.07, Biquad::LowPass(450, 0.7)), 0, 0.7);     // the boom
  Saturate(b, 2.2);
  return b;
}

Buf Hit() {
  Rng rng(202);
  const double len = 0.6;
  Buf b;
  // Inharmonic partials of a struck plate.
  const double freqs[] = {437, 1183, 1751, 2390, 3121, 4270};
  const double amps[] = {0.5, 1.0, 0.7, 0.55, 0.4, 0.28};
  const double decays[] = {0.22, 0.16, 0.11, 0.085, 0.06, 0.045};
  for (int i = 0; i < 6; ++i) {
    Mix(b, Partial(len, freqs[i], decays[i], amps[i], 0.0008));
    Mix(b, Partial(len, freqs[i] * 1.004, decays[i] * 0.8, amps[i] * 0.4, 0.0008));
  }
  Mix(b, NoiseBurst(rng, len, 0.008, Biquad::BandPass(2500, 0.8)), 0, 1.6);
  Mix(b, Partial(len, 180, 0.03, 1.2, 0.0008));  // the knock behind the ring
  Saturate(b, 3.0);
  return b;
}

Buf HitBullets() {
  Rng rng(303);
  const double len = 0.22;
  Buf b = Partial(len, 3150, 0.05, 1.0, 0.0004);
  Mix(b, Partial(len, 4720, 0.035, 0.7, 0.0004));
  Mix(b, Partial(len, 6890, 0.022, 0.4, 0.0004));
  Mix(b, NoiseBurst(rng, len, 0.002, Biquad::HighPass(4000, 0.7)), 0, 0.9);
  Saturate(b, 1.8);
  return b;
}

Buf Crash() {
  Rng rng(404);
  const double len = 1.6;
  // The blast.
  Buf b = Sweep(len, [](double t) { return 42 + 95 * Decay(t, 0.06); },
                [](double t) { return std::min(1.0, t / 0.001) * Decay(t, 0.3); });
  Mix(b, NoiseBurst(rng, len, 0.02, Biquad::LowPass(3000, 0.7)), 0, 0.6);
  // Crunch: grains of band-limited noise, thinning out.
  for (int i = 0; i < 46; ++i) {
    const double at = 0.5 * std::pow(rng.Uniform(), 1.6);
    const double grain = rng.Range(0.005, 0.025);
    const double gain = rng.Range(0.25, 0.6) * (1 - at / 0.6);
    Mix(b, NoiseBurst(rng, grain * 4, grain, Biquad::BandPass(rng.Range(600, 3500), 1.5)), at, gain * 1.6);
  }
  // Debris: a few small metallic pings.
  for (int i = 0; i < 6; ++i)
    Mix(b, Partial(0.2, rng.Range(1500, 3800), 0.03, 0.12), rng.Range(0.05, 0.6));
  // Rumble: brown noise below 150 Hz, slow to die.
  Buf rumble(Samples(len));
  double acc = 0;
  for (auto& v : rumble) v = acc = 0.995 * acc + 0.05 * rng.Noise();
  Biquad::LowPass(150, 0.7).Run(rumble);
  Biquad::HighPass(40, 0.7).Run(rumble);  // below that it only eats headroom
  ApplyEnvelope(rumble, [](double t) { return RaisedCosine(t, 0.03) * Decay(t, 0.45); });
  Mix(b, rumble, 0, 2.2);
  Saturate(b, 1.6);
  return b;
}

// One mechanical click: a sharp tick, a short metal resonance and a low knock.
Buf MechClick(Rng& rng, double resonance, double knock, double weight) {
  const double len = 0.12;
  Buf b = NoiseBurst(rng, len, 0.003, Biquad::BandPass(resonance * 1.2, 2.5), 0.0003);
  Scale(b, 2.0);
  Mix(b, Partial(len, resonance, 0.022, 0.6, 0.0005));
  Mix(b, Partial(len, knock, 0.03, 0.8 * weight, 0.0008));
  return b;
}

Buf Reload() {
  Rng rng(505);
  Buf b = Silence(0.45);
  Mix(b, MechClick(rng, 2300, 330, 0.8), 0.0);
  // The slide between the two.
  Buf slide = WhiteNoise(0.12, rng);
  Biquad::BandPass(1800, 1.0).Run(slide);
  ApplyEnvelope(slide, [](double t) { return 0.12 * std::sin(kPi * t / 0.12); });
  Mix(b, slide, 0.05);
  Mix(b, MechClick(rng, 1650, 240, 1.2), 0.19, 1.1);
  Saturate(b, 2.5);  // tames the ticks' peaks so the body of the clicks carries
  return b;
}

Buf PlayerFound() {
  Buf b = Silence(0.9);
  Mix(b, Chime(1046.5, 0.5, 0.18), 0.0, 0.9);   // C6
  Mix(b, Chime(1568.0, 0.78, 0.3), 0.11, 1.0);  // G6
  return b;
}

Buf Click() {
  const double len = 0.07;
  Buf b = Sweep(len, [](double t) { return 1500 + 1100 * (1 - Decay(t, 0.012)); },
                [](double t) { return std::min(1.0, t / 0.001) * Decay(t, 0.02); });
  Mix(b, Sweep(len, [](double t) { return 2 * (1500 + 1100 * (1 - Decay(t, 0.012))); },
               [](double t) { return 0.15 * std::min(1.0, t / 0.001) * Decay(t, 0.01); }));
  return b;
}

Buf Beep() {
  const double len = 0.15;
  Buf b = Sweep(len, [](double) { return 880; }, [](double) { return 1.0; });
  Mix(b, Sweep(len, [](double) { return 2640; }, [](double) { return 0.06; }));
  ApplyEnvelope(b, [=](double t) { return RaisedCosine(t, 0.008) * RaisedCosine(len - t, 0.04); });
  return b;
}

Buf Win() {
  Buf b = Silence(1.5);
  const double notes[] = {523.25, 659.25, 783.99, 1046.5};  // C5 E5 G5 C6
  for (int i = 0; i < 4; ++i) {
    const bool last = i == 3;
    Mix(b, Chime(notes[i], last ? 1.2 : 0.6, last ? 0.45 : 0.22), 0.09 * i, last ? 1.0 : 0.8);
  }
  Mix(b, Chime(1318.5, 1.1, 0.4), 0.27, 0.3);  // E6 over the last note
  return b;
}

Buf Lose() {
  const double len = 1.05;
  auto freq = [](double t) {
    const double vibrato = 1 + 0.018 * std::min(1.0, t / 0.5) * std::sin(2 * kPi * 5.5 * t);
    return 440 * std::pow(0.5, std::min(t, 0.85) / 0.85) * vibrato;  // an octave down
  };
  auto env = [=](double t) { return RaisedCosine(t, 0.015) * (1 - 0.3 * t) * RaisedCosine(len - t, 0.3); };
  Buf b(Samples(len));
  double phase = 0;
  for (size_t i = 0; i < b.size(); ++i) {
    const double t = i / kRate;
    b[i] = env(t) * (std::sin(phase) + 0.3 * std::sin(2 * phase) + 0.15 * std::sin(3 * phase));
    phase += 2 * kPi * freq(t) / kRate;
  }
  Biquad::LowPass(2000, 0.7).Run(b);
  return b;
}

Buf Good() {
  Rng rng(1111);
  Buf b = Silence(1.2);
  const double run[] = {783.99, 1046.5, 1318.5, 1568.0, 2093.0};  // G5 C6 E6 G6 C7
  for (int i = 0; i < 5; ++i) Mix(b, Chime(run[i], 0.9, i == 4 ? 0.35 : 0.16), 0.05 * i, 0.7);
  // Sparkle: a shower of tiny high pings.
  for (int i = 0; i < 18; ++i) {
    const double at = rng.Range(0.08, 0.7);
    Mix(b, Partial(0.3, rng.Range(3000, 7000), rng.Range(0.04, 0.08), rng.Range(0.12, 0.28) * (1 - at), 0.001),
        at);
  }
  return b;
}

Buf TimeSeconds() {
  Rng rng(1212);
  const double len = 0.1;
  Buf b = Partial(len, 1000, 0.018, 1.0, 0.0006);
  Mix(b, Partial(len, 2400, 0.006, 0.3, 0.0006));
  Mix(b, NoiseBurst(rng, len, 0.0015, Biquad::BandPass(3000, 1.0)), 0, 0.4);
  Saturate(b, 1.5);
  return b;
}

Buf TimeFinish() {
  const double len = 0.7;
  // Two detuned band-limited saws: a buzzer, with the edge filtered off.
  Buf b(Samples(len), 0.0);
  for (double f0 : {196.0, 197.3})
    for (int n = 1; n <= 14; ++n) Mix(b, Sweep(len, [=](double) { return f0 * n; }, [=](double) { return 1.0 / n; }));
  Biquad::LowPass(900, 0.7).Run(b);
  ApplyEnvelope(b, [=](double t) { return RaisedCosine(t, 0.01) * RaisedCosine(len - t, 0.08); });
  return b;
}

Buf Whoosh() {
  Rng rng(1414);
  const double len = 0.7;
  const double peakAt = 0.55 * len;
  auto shape = [=](double t) {  // rises to 1 at peakAt, then falls back part of the way
    return t < peakAt ? std::sin(0.5 * kPi * t / peakAt) : 1 - 0.6 * (t - peakAt) / (len - peakAt);
  };
  Buf b(Samples(len));
  Svf air, body;
  for (size_t i = 0; i < b.size(); ++i) {
    const double t = i / kRate, s = shape(t), x = rng.Noise();
    const double fc = 350 * std::pow(3000.0 / 350, s);
    const double env = std::pow(std::sin(kPi * std::min(1.0, t / len)), 2) * (t < peakAt ? 1 : 1 - 0.3 * (t - peakAt));
    b[i] = env * (air(x, fc, 1.3).band + 0.5 * body(x, fc * 0.4, 0.7).low);
  }
  Biquad::LowPass(5500, 0.7).Run(b);  // airy, not hissy
  return b;
}

// One key of a keyboard: a clicky top and a soft thock below it.
Buf Key(Rng& rng, bool space) {
  const double len = 0.045;
  Buf b = NoiseBurst(rng, len, space ? 0.004 : 0.0025, Biquad::BandPass(rng.Range(2500, 4200), 1.2), 0.0003);
  Scale(b, rng.Range(0.6, 1.0) * (space ? 0.7 : 1.0));
  Mix(b, Partial(len, rng.Range(220, 320) * (space ? 0.7 : 1.0), 0.012, space ? 0.55 : 0.35, 0.0008));
  Mix(b, Partial(len, rng.Range(1100, 1400), 0.006, 0.2, 0.0005));
  FadeEdges(b, 0, 0.01);
  return b;
}

Buf Write() {
  Rng rng(1515);
  const double len = 1.6;
  Buf b = Silence(len);
  // Keys start after and end before a quiet moment at the seam, so the loop joins on silence.
  for (double t = 0.06; t < len - 0.12;) {
    const bool space = rng.Uniform() < 0.12;
    Mix(b, Key(rng, space), t);
    t += rng.Range(0.055, 0.14) + (rng.Uniform() < 0.1 ? 0.14 : 0.0);
  }
  b.resize(Samples(len));
  return b;
}

// Bird calls, each shaped by a Hann window so it starts and ends at rest.
Buf Chirp(double len, const std::function<double(double)>& freq, double amp) {
  return Sweep(len, freq, [=](double t) { return amp * std::pow(std::sin(kPi * t / len), 2); });
}

Buf Tweets(Rng& rng, double amp) {
  Buf b;
  const int n = 2 + static_cast<int>(rng.Uniform() * 3);
  const double base = rng.Range(3000, 3600);
  for (int i = 0; i < n; ++i)
    Mix(b, Chirp(0.07, [=](double t) { return base + 1300 * std::sin(kPi * t / 0.07) - 400 * t / 0.07; }, amp),
        0.11 * i);
  return b;
}

Buf Trill(Rng& rng, double amp) {
  Buf b;
  const int n = 8 + static_cast<int>(rng.Uniform() * 5);
  const double top = rng.Range(4600, 5200);
  for (int i = 0; i < n; ++i)
    Mix(b, Chirp(0.025, [=](double t) { return top - 1200 * t / 0.025; }, amp * (1 - 0.04 * i)), 0.045 * i);
  return b;
}

Buf Whistle(Rng& rng, double amp) {
  Buf b;
  const double hi = rng.Range(2300, 2600), lo = hi * 0.8;
  for (int i = 0; i < 2; ++i) {
    const double f = i == 0 ? hi : lo;
    Mix(b, Chirp(0.12, [=](double t) { return f * (1 + 0.01 * std::sin(2 * kPi * 30 * t)); }, amp), 0.14 * i);
  }
  return b;
}

Buf Birds() {
  Rng rng(1616);
  const double len = 7.0, fade = 0.5;
  // Air in the leaves: soft band-limited noise, rendered one fade longer than the loop and
  // cross-faded into its own start so it is periodic.
  Buf air = WhiteNoise(len + fade, rng);
  Biquad::LowPass(600, 0.7).Run(air);
  Biquad::HighPass(80, 0.7).Run(air);
  const size_t n = Samples(len), f = Samples(fade);
  Buf b(n);
  for (size_t i = 0; i < n; ++i) {
    const double swell = 1 + 0.3 * std::sin(2 * kPi * 2 * i / n);  // two slow swells per loop
    double v = air[i];
    if (i < f) {
      const double w = 0.5 * kPi * i / f;  // equal power: the noises are uncorrelated
      v = air[i] * std::sin(w) + air[n + i] * std::cos(w);
    }
    b[i] = 0.08 * swell * v;
  }
  // Calls, kept clear of the seam.
  double t = 0.3;
  while (t < len - 1.0) {
    const double amp = rng.Range(0.2, 0.5);
    Buf call;
    switch (static_cast<int>(rng.Uniform() * 3)) {
      case 0: call = Tweets(rng, amp); break;
      case 1: call = Trill(rng, amp); break;
      default: call = Whistle(rng, amp); break;
    }
    if (t + call.size() / kRate > len - 0.1) break;
    Mix(b, call, t);
    t += call.size() / kRate + rng.Range(0.25, 0.9);
  }
  b.resize(n);
  return b;
}

}  // namespace

const std::vector<ClipSpec>& AllClips() {
  static const std::vector<ClipSpec> clips = {
      {"shot", Shot, 1.0, 0},
      {"hit", Hit, 0.35, -3},
      {"hitBullets", HitBullets, 0.15, -6},
      {"crash", Crash, 1.0, 0},
      {"reload", Reload, 0.25, -6},
      {"playerFound", PlayerFound, 0.5, -4},
      {"click", Click, 0.5, -6},
      {"beep", Beep, 0.5, -6},
      {"win", Win, 0.5, -3},
      {"lose", Lose, 0.25, -4},
      {"good", Good, 1.0, -3},
      {"timeSeconds", TimeSeconds, 0.25, -9},
      {"timeFinish", TimeFinish, 0.35, -6},
      {"whoosh", Whoosh, 1.0, -5},
      {"write", Write, 1.0, -9, true},
      {"birds", Birds, 1.0, -12, true},
  };
  return clips;
}

}  // namespace synth

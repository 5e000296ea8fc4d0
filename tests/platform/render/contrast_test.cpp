// High contrast seen through three kinds of colour blindness: the duel is drawn in a real
// window, each tank's ring and life bar is found as the pixels that change when it alone
// is hidden, and their colours, passed through a simulation of protanopia,
// deuteranopia and tritanopia (the full-severity matrices of Machado, Oliveira and
// Fernandes, 2009, in linear RGB), must stay far apart in CIELAB.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>
#include <cmath>

#include "platform/engine/engine.h"
#include "platform/engine/object.h"
#include "platform/engine/scene.h"
#include "platform/engine/settings.h"
#include "platform/render/capture.h"
#include "platform/render/renderer.h"
#include "tests/platform/render/duel_window.h"

namespace vt {
namespace {

using Mat3 = std::array<std::array<double, 3>, 3>;

struct Vision {
  const char* name;
  Mat3 m;
};

const Vision kVisions[] = {
    {"normal", {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}},
    {"protanopia", {{{0.152286, 1.052583, -0.204868}, {0.114503, 0.786281, 0.099216}, {-0.003882, -0.048116, 1.051998}}}},
    {"deuteranopia", {{{0.367322, 0.860646, -0.227968}, {0.280085, 0.672501, 0.047413}, {-0.011820, 0.042940, 0.968881}}}},
    {"tritanopia", {{{1.255528, -0.076749, -0.178779}, {-0.078411, 0.930809, 0.147602}, {0.004733, 0.691367, 0.303900}}}},
};

double Linear(double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }

using Lab = std::array<double, 3>;

// An sRGB colour (0-255) as seen with `v`, in CIELAB (D65).
Lab Seen(std::array<double, 3> srgb, const Vision& v) {
  double lin[3], sim[3];
  for (int i = 0; i < 3; ++i) lin[i] = Linear(srgb[i] / 255);
  for (int i = 0; i < 3; ++i) sim[i] = std::clamp(v.m[i][0] * lin[0] + v.m[i][1] * lin[1] + v.m[i][2] * lin[2], 0.0, 1.0);
  const double x = (0.4124 * sim[0] + 0.3576 * sim[1] + 0.1805 * sim[2]) / 0.95047;
  const double y = 0.2126 * sim[0] + 0.7152 * sim[1] + 0.0722 * sim[2];
  const double z = (0.0193 * sim[0] + 0.1192 * sim[1] + 0.9505 * sim[2]) / 1.08883;
  auto f = [](double t) { return t > 0.008856 ? std::cbrt(t) : 7.787 * t + 16.0 / 116; };
  return {116 * f(y) - 16, 500 * (f(x) - f(y)), 200 * (f(y) - f(z))};
}

double DeltaE(const Lab& a, const Lab& b) {
  return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]));
}

class Contrast : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    MutableSettings().highContrast = true;
    desktop_ = new Desktop;
    if (!test::OpenDuel(*desktop_, false, 1.0)) {
      delete desktop_;
      desktop_ = nullptr;
      return;
    }
    // The life bars show for a moment after each hit: here both are held up.
    for (auto& o : Engine::Get().scene()->objects())
      if (o && o->name == "LifeParent") o->SetLocalScale(glm::vec3(1));
  }
  static void TearDownTestSuite() {
    MutableSettings().highContrast = false;
    if (!desktop_) return;
    Engine::Get().UnloadScene();
    delete desktop_;
    desktop_ = nullptr;
  }
  void SetUp() override { ASSERT_NE(desktop_, nullptr); }

  static RgbImage Draw() {
    desktop_->renderer()->Render(*Engine::Get().scene());
    return desktop_->renderer()->Capture();
  }
  // The colour of what `name` (and what is under it) draws, and how many pixels that is.
  static std::array<double, 3> MeanOf(const std::string& name, const std::string& under, size_t& pixels) {
    GameObject* o = nullptr;
    for (auto& obj : Engine::Get().scene()->objects()) {
      if (!obj || obj->name != name) continue;
      for (const GameObject* p = obj.get(); p; p = p->parent().get())
        if (p->name == under) o = obj.get();
    }
    pixels = 0;
    if (!o) return {0, 0, 0};
    const RgbImage full = Draw();
    o->SetActive(false);
    const RgbImage without = Draw();
    o->SetActive(true);
    // The median of each channel: the colour most of it shows, not a blend of it and its
    // outline or pattern.
    std::array<std::vector<int>, 3> channels;
    for (size_t p = 0; p * 3 < full.rgb.size(); ++p) {
      int worst = 0;
      for (int c = 0; c < 3; ++c) worst = std::max(worst, std::abs(full.rgb[p * 3 + c] - without.rgb[p * 3 + c]));
      if (worst <= 24) continue;
      ++pixels;
      for (int c = 0; c < 3; ++c) channels[c].push_back(full.rgb[p * 3 + c]);
    }
    std::array<double, 3> median{0, 0, 0};
    for (int c = 0; c < 3 && pixels; ++c) {
      auto mid = channels[c].begin() + static_cast<std::ptrdiff_t>(pixels / 2);
      std::nth_element(channels[c].begin(), mid, channels[c].end());
      median[c] = *mid;
    }
    return median;
  }
  static void ExpectApart(const char* what, const std::string& name, const char* you, const char* enemy) {
    size_t nYou = 0, nEnemy = 0;
    const auto a = MeanOf(name, you, nYou), b = MeanOf(name, enemy, nEnemy);
    ASSERT_GT(nYou, 50u) << what << ": the player's is not on the screen";
    ASSERT_GT(nEnemy, 50u) << what << ": the opponent's is not on the screen";
    for (const Vision& v : kVisions) {
      const Lab la = Seen(a, v), lb = Seen(b, v);
      const double d = DeltaE(la, lb), dl = std::abs(la[0] - lb[0]);
      std::printf("%s, %s: difference %.1f (lightness %.1f) over %zu and %zu pixels\n", what, v.name, d, dl, nYou, nEnemy);
      // The bounds: 30 units of CIELAB difference, 25 of them in lightness (the default
      // blue and red rings are 4 apart in lightness, the green and red bars 12.5 apart in
      // all for deuteranopia; high contrast measures 43 and 87 here).
      EXPECT_GT(d, 30) << what << " seen with " << v.name;
      EXPECT_GT(dl, 25) << what << " seen with " << v.name << ": apart by hue alone";
    }
  }
  static Desktop* desktop_;
};

Desktop* Contrast::desktop_ = nullptr;

TEST_F(Contrast, TheRingsStayApartForEveryColourVision) { ExpectApart("rings", "teamRing", "tankYou", "tankEnemy"); }

TEST_F(Contrast, TheLifeBarsStayApartForEveryColourVision) {
  ExpectApart("life bars", "barLife", "lifeBarYou", "lifeBarEnemy");
}

}  // namespace
}  // namespace vt

/*
 * Shows a shield's states by writing colours to its material and switching objects on and off.
 * StopBullet and Desactivate start timed routines, while Activate and SetStatusDesativated take
 * effect at once. The routines share the material, so the latest write is what shows.
 */
#include "duel/Shield.h"

#include <algorithm>
#include <cmath>

namespace vt {

Shield::Rgba8 Shield::ToBytes(const Color& c) {
  // Clamped before scaling so each byte stays in 0 to 255; 0.5 gives 127.5, which rounds to 128 in
  // the default rounding mode.
  auto b = [](float v) { return static_cast<int>(std::nearbyint(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
  return {b(c.r), b(c.g), b(c.b), b(c.a)};
}

void Shield::Apply(const Rgba8& c) {
  if (material) material->color = Color::FromBytes(c.r, c.g, c.b, c.a);
}

void Shield::OnStart() {
  Apply({0, 155, 255, 0});
  if (GameObject* ps = ps_ShieldBroke.get()) ps->SetActive(false);
}

void Shield::Activate() { gameObject().SetActive(true); }

void Shield::SetStatusDesativated() {
  if (GameObject* ps = ps_ShieldBroke.get()) ps->SetActive(false);
  gameObject().SetActive(false);
}

void Shield::StopBullet() { StartRoutine(rutineEffect()); }

void Shield::Desactivate() { StartRoutine(rutineDesactivate()); }

Routine Shield::rutineEffect() {
  // Taken before the wait, so the fade starts from the colour at the moment of the hit.
  Rgba8 c = material ? ToBytes(material->color) : Rgba8{0, 155, 255, 0};
  co_await Wait(0.05);
  // Held unchanged before the fade; whether a flash belongs here is still open.
  for (int i = 0; i < 5; ++i) {
    Apply(c);
    co_await Wait(0.01);
  }
  for (int i = 0; i < 5; ++i) {
    // Stops at 0, since a shield at its starting alpha of 0 has nothing to lose.
    c.a = std::max(0, c.a - 1);
    Apply(c);
    co_await Wait(0.01);
  }
}

Routine Shield::rutineDesactivate() {
  Rgba8 c{255, 0, 0, 5};
  for (int i = 0; i < 5; ++i) {
    Apply(c);
    co_await Wait(0.01);
  }
  for (int i = 0; i < 5; ++i) {
    c.a -= 1;
    Apply(c);
    co_await Wait(0.01);
  }
  // The loop took alpha from 5 to 0, so the material is left red at alpha 15. Activate does not
  // reset it.
  c.a += 15;
  Apply(c);
  if (GameObject* ps = ps_ShieldBroke.get()) ps->SetActive(true);
  gameObject().SetActive(false);
}

void Shield::Describe(Fields& f) {
  f("material", material)("ps_ShieldBroke", ps_ShieldBroke);
  f.Op("Activate", [this] { Activate(); });
  f.Op("SetStatusDesativated", [this] { SetStatusDesativated(); });
  f.Op("StopBullet", [this] { StopBullet(); });
  f.Op("Desactivate", [this] { Desactivate(); });
}

}  // namespace vt

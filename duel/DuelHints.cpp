/*
 * Drives three aids for the duel by polling the tanks every frame. TapHint and YouTag move one way
 * through HintPhase, so neither returns once Done, while AimCue is worked out afresh each frame
 * and can come and go. What they read from the preferences is read once in OnStart, so later
 * changes to it don't reach a running duel.
 */
#include "duel/DuelHints.h"

#include <algorithm>

#include "core/ProfileKeys.h"
#include "duel/InView.h"
#include "duel/Tank.h"
#include "platform/engine/engine.h"
#include "platform/engine/scene.h"
#include "platform/engine/tween.h"
#include "platform/prefs/prefs.h"

namespace vt {

namespace {
void Show(const Handle<GameObject>& o, bool v) {
  if (GameObject* g = o.get()) g->SetActive(v);
}
}  // namespace

void TapHint::OnStart() {
  firstMatch = Prefs().GetInt(ProfileKeys::PP_GAMES_PLAYED) == 0;
  Show(hint, false);
}

void TapHint::OnFrame() {
  Tank* t = tank.get();
  if (phase == HintPhase::Done || !t) return;
  if (phase == HintPhase::Waiting) {
    // The phase stays Waiting until the tank may fire; only then does a player with earlier
    // matches go straight to Done.
    if (!t->IsAlive() || !t->CanShot()) return;
    if (!firstMatch) {
      phase = HintPhase::Done;
      return;
    }
    // Leaving Waiting here also ensures that the hand's back-and-forth tween is started only once.
    phase = HintPhase::Shown;
    Show(hint, true);
    if (GameObject* h = hand.get())
      scene().tweens().MoveLocalY(*h, h->localPosition().y + 40, 0.45).pingPong();
    return;
  }
  // The first shot (or the end of the duel) takes the tank's readiness away.
  if (!t->IsAlive() || !t->CanShot()) {
    Show(hint, false);
    phase = HintPhase::Done;
  }
}

void TapHint::Describe(Fields& f) {
  f("tank", tank)("hint", hint)("hand", hand);
  f.Computed("shown", [this] { return Json(phase == HintPhase::Shown); });
}

void YouTag::OnStart() { Show(tag, false); }

void YouTag::OnFrame() {
  Tank* t = tank.get();
  if (phase == HintPhase::Done || !t) return;
  if (phase == HintPhase::Waiting) {
    // A missing enemy keeps the tag waiting, but a missing cover does not. Once shown, the code
    // runs on so the tag is placed in the same frame.
    const GameObject* e = enemy.get();
    if (!e || !e->activeInHierarchy()) return;
    if (const GameObject* c = cover.get(); c && c->activeInHierarchy()) return;
    phase = HintPhase::Shown;
    Show(tag, true);
  }
  const double now = Engine::Get().time().time;
  // The negative start value means the duel hasn't begun. The clock starts when the tank can first
  // fire and later reloads don't restart it: first ready at 12.0, the tag goes at 15.0.
  if (duelStartedAt < 0 && t->CanShot()) duelStartedAt = now;
  if (!t->IsAlive() || (duelStartedAt >= 0 && now - duelStartedAt >= secondsIntoDuel)) {
    Show(tag, false);
    phase = HintPhase::Done;
    return;
  }
  if (GameObject* g = tag.get()) {
    glm::vec3 p = t->gameObject().position() + offset;
    // With the default offset, a tank at z -6.5 would put the tag at -8.25, so it is held at -7.4.
    p.z = std::max(p.z, nearestZ);
    g->SetPosition(p);
    KeepInView(*g);
  }
}

void YouTag::Describe(Fields& f) {
  f("tank", tank)("enemy", enemy)("cover", cover)("tag", tag)("offset", offset)("nearestZ", nearestZ)("secondsIntoDuel",
                                                                                       secondsIntoDuel);
  f.Computed("shown", [this] { return Json(phase == HintPhase::Shown); });
}

bool AimCue::Wanted() {
  PrefStore& p = Prefs();
  // HasKey tells a switch set to 0 from one never touched. Without the key, 0 to 2 wins show the
  // cue and 3 hide it.
  if (p.HasKey(ProfileKeys::PP_OPTION_AIM)) return p.GetInt(ProfileKeys::PP_OPTION_AIM) != 0;
  return p.GetInt(ProfileKeys::PP_MATCHES_WON) < kWinsWithCue;
}

bool AimCue::OnTarget(const GameObject& muzzle, const GameObject& target, float reach) {
  glm::vec3 to = target.position() - muzzle.position();
  glm::vec3 fwd = muzzle.forward();
  const glm::vec2 d{to.x, to.z}, f{fwd.x, fwd.z};
  // A barrel pointing almost straight up or down has no usable floor direction, and normalising it
  // could divide by zero.
  if (glm::length(f) < 1e-4f) return false;
  const glm::vec2 dir = glm::normalize(f);
  const float along = glm::dot(d, dir);
  if (along <= 0) return false;
  return glm::length(d - dir * along) <= reach;
}

void AimCue::OnStart() {
  wanted = Wanted();
  Show(line, false);
}

void AimCue::OnFrame() {
  const Tank* you = tank.get();
  const Tank* them = enemy.get();
  const GameObject* muzzle = you ? you->shotPoint.get() : nullptr;
  // This also guards the dereferences below: when it is true, muzzle and both tanks exist. The
  // line disappears whenever the tank can't fire.
  const bool shown = wanted && muzzle && them && you->IsAlive() && them->IsAlive() && you->CanShot();
  Show(line, shown);
  aimed = shown && OnTarget(*muzzle, them->gameObject(), reach);
  if (material) material->color = aimed ? onTarget : idle;
}

void AimCue::Describe(Fields& f) {
  f("tank", tank)("enemy", enemy)("line", line)("reach", reach);
  f.Computed("wanted", [this] { return Json(wanted); });
  // Reports the aim result, not the colour field of the same name.
  f.Computed("onTarget", [this] { return Json(aimed); });
}

}  // namespace vt

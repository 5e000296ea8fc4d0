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
    if (!t->IsAlive() || !t->CanShot()) return;
    if (!firstMatch) {
      phase = HintPhase::Done;
      return;
    }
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
    const GameObject* e = enemy.get();
    if (!e || !e->activeInHierarchy()) return;
    phase = HintPhase::Shown;
    Show(tag, true);
  }
  const double now = Engine::Get().time().time;
  if (duelStartedAt < 0 && t->CanShot()) duelStartedAt = now;
  if (!t->IsAlive() || (duelStartedAt >= 0 && now - duelStartedAt >= secondsIntoDuel)) {
    Show(tag, false);
    phase = HintPhase::Done;
    return;
  }
  if (GameObject* g = tag.get()) {
    glm::vec3 p = t->gameObject().position() + offset;
    p.z = std::max(p.z, nearestZ);
    g->SetPosition(p);
    KeepInView(*g);
  }
}

void YouTag::Describe(Fields& f) {
  f("tank", tank)("enemy", enemy)("tag", tag)("offset", offset)("nearestZ", nearestZ)("secondsIntoDuel",
                                                                                       secondsIntoDuel);
  f.Computed("shown", [this] { return Json(phase == HintPhase::Shown); });
}

}  // namespace vt

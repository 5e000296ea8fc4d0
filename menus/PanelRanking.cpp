/*
 * Fills the ranking rows from the web service and copes with a late, failed or unusable answer.
 * Activate paints placeholders and the local row, then Ask, shared with Retry, turns the loading
 * sign on and starts the request routine. The routine ends either by filling the rows and hiding
 * the sign or by swapping it for the failure view. The loading object doubles as the busy flag:
 * Retry reads it to refuse a second request, and OnFrame spins it while it is visible.
 */
#include "menus/PanelRanking.h"

#include "core/ProfileKeys.h"
#include "menus/PlayerRanking.h"
#include "menus/Skin.h"
#include "platform/engine/log.h"
#include "platform/engine/object.h"
#include "platform/engine/settings.h"
#include "platform/http/http.h"
#include "platform/prefs/prefs.h"
#include "protocol/answers.h"
#include "protocol/endpoints.h"

namespace vt {

namespace {
// A full turn takes 1.2 s (360 / 300).
constexpr float kSpinnerDegreesPerSecond = -300;
// Assigned as a std::string: g++ 12 at -O3 mistakes the one-character literal's copy for an
// overlapping one (-Wrestrict).
const std::string kNoPosition = "-";
}  // namespace

std::string PanelRanking::RankingRequestUrl(const std::string& userId) {
  return RequestUrl(TheSettings().serviceUrl, kRankingPath, PercentEncode(userId));
}

void PanelRanking::SetLocalRow() {
  PrefStore& p = Prefs();
  if (PlayerRanking* own = youPlayerRanking.get())
    own->SetValues(p.GetString(ProfileKeys::PP_USER_NAME), std::to_string(p.GetInt(ProfileKeys::PP_RANKING)),
                   p.GetString(ProfileKeys::PP_CURRENT_SKIN));
}

void PanelRanking::Activate() {
  gameObject().SetActive(true);
  for (auto& row : playersRanking)
    if (PlayerRanking* r = row.get()) r->SetValues("-", "-", ProfileKeys::BASE_SKIN);
  if (Text* t = youPosition.get()) t->text = kNoPosition;
  SetLocalRow();
  Ask();
}

void PanelRanking::Ask() {
  // Also turns the loading sign on, which is what makes Retry refuse further taps until this
  // request ends.
  ShowFailed(false);
  StartRoutine(rutineGetRanking());
}

void PanelRanking::Retry() {
  if (GameObject* l = loading.get(); l && l->activeInHierarchy()) return;  // one request at a time
  Ask();
}

void PanelRanking::ShowFailed(bool on) {
  if (GameObject* l = loading.get()) l->SetActive(!on);
  if (GameObject* f = failed.get()) f->SetActive(on);
}

void PanelRanking::Close() {
  // Switching the object off ends the request's sequence, so a late answer is never read.
  gameObject().SetActive(false);
}

Routine PanelRanking::rutineGetRanking() {
  const std::string userId = Prefs().GetString(ProfileKeys::PP_USER_ID);
  auto request = Http().Get(RankingRequestUrl(userId), HttpOptions{.maxBody = kMaxBody});
  const double giveUpAt = Now() + kGiveUpSeconds;
  // The lambda refers to locals, which live in the coroutine's frame and so outlast the wait.
  co_await WaitUntil([&] { return request->done() || Now() >= giveUpAt; });
  // Asks again because either condition may have ended the wait; an answer that arrives right at
  // the deadline is still used.
  if (!request->done()) {
    Logf("ranking: no answer in {} s; the panel offers to retry", kGiveUpSeconds);
    ShowFailed(true);
    co_return;
  }
  const HttpResult& r = request->result();
  if (r.connectionError) {
    Logf("ranking: the request failed ({}); the panel keeps its placeholders", ShortForLog(r.error));
    ShowFailed(true);
    co_return;
  }
  // The loop below indexes answer.rows by the panel's own row count, so the parser must return at
  // least as many rows as it is asked for.
  const RankingAnswer answer = ParseRankingAnswer(r.body, playersRanking.size());
  if (answer.counted) {
    // ShowFailed can only swap the two views; after a usable answer both have to be hidden, so the
    // sign is switched off directly.
    if (GameObject* l = loading.get()) l->SetActive(false);
    for (size_t k = 0; k < playersRanking.size(); ++k)
      if (PlayerRanking* row = playersRanking[k].get())
        row->SetValues(answer.rows[k].name, answer.rows[k].points, answer.rows[k].skin);
    if (answer.positionMissing) {
      if (Text* t = youPosition.get()) t->text = kNoPosition;
      SetLocalRow();
    } else if (Text* t = youPosition.get()) {
      t->text = answer.position;
    }
  } else {
    Logf("ranking: the answer (HTTP {}, {} bytes) has no \"-\"; the panel keeps its placeholders", r.status,
         r.body.size());
    ShowFailed(true);
  }
  Prefs().SetInt(ProfileKeys::PP_REGISTERED, 1);
}

void PanelRanking::OnFrame() {
  // Scaling by the frame time keeps the speed independent of the frame rate: a frame of 1/60 s
  // turns it by 5 degrees.
  if (GameObject* l = loading.get(); l && l->activeInHierarchy())
    l->SetLocalEuler({0, 0, l->localEuler().z + kSpinnerDegreesPerSecond * DeltaTime()});
}

void PanelRanking::Describe(Fields& f) {
  f("playersRanking", playersRanking)("youPosition", youPosition)("youPlayerRanking", youPlayerRanking);
  f("loading", loading)("failed", failed);
  f.Op("Activate", [this] { Activate(); });
  f.Op("Close", [this] { Close(); });
  f.Op("Retry", [this] { Retry(); });
}

}  // namespace vt

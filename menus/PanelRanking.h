#pragma once
// The ranking panel: the web service's top list, one row per entry, and the player's own
// row and position. It opens with placeholders and the locally stored values, asks the
// ranking endpoint, and fills the rows from a usable answer. The loading indicator shows
// only while the request is in flight: a connection error, an answer that is no ranking,
// or no answer within `kGiveUpSeconds` shows `failed` (a line and a retry button) instead.
// Every request that completes without a connection error marks the player as
// registered. Closing abandons a pending request: its answer changes nothing.
#include <vector>

#include "core/Panel.h"
#include "platform/engine/component.h"
#include "platform/engine/ui.h"

namespace vt {

class PlayerRanking;

class PanelRanking : public Panel {
  VT_COMPONENT(PanelRanking)
 public:
  static constexpr size_t kMaxBody = 64 * 1024;
  // Game time; longer than the HTTP client's own time-out, so this only ends a request
  // that the client never finishes.
  static constexpr double kGiveUpSeconds = 8;

  std::vector<Handle<PlayerRanking>> playersRanking;
  Handle<Text> youPosition;
  Handle<PlayerRanking> youPlayerRanking;
  Handle<GameObject> loading;
  Handle<GameObject> failed;

  void Activate() override;
  void Close();
  void Retry();  // the failure's button: asks again, keeping what the rows show

  // The request's URL for a stored user id (encoded, so it cannot add to the query).
  static std::string RankingRequestUrl(const std::string& userId);

  void OnFrame() override;
  void Describe(Fields& f) override;

 private:
  void SetLocalRow();
  void Ask();
  void ShowFailed(bool on);
  Routine rutineGetRanking();
};

}  // namespace vt

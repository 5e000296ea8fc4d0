#pragma once
// The ranking panel: the web service's top list, one row per entry, and the player's own
// row and position. It opens with placeholders and the locally stored values, asks the
// ranking endpoint, and fills the rows from a usable answer; the loading indicator stays
// up until then. Every request that completes without a connection error marks the
// player as registered. Closing abandons a pending request: its answer changes nothing.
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

  std::vector<Handle<PlayerRanking>> playersRanking;
  Handle<Text> youPosition;
  Handle<PlayerRanking> youPlayerRanking;
  Handle<GameObject> loading;

  void Activate() override;
  void Close();

  // The request's URL for a stored user id (encoded, so it cannot add to the query).
  static std::string RankingRequestUrl(const std::string& userId);

  void OnFrame() override;
  void Describe(Fields& f) override;

 private:
  void SetLocalRow();
  Routine rutineGetRanking();
};

}  // namespace vt

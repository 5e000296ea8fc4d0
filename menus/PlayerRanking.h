#pragma once
// One row of the ranking panel: the skin's picture, the name (cut to 15 UTF-16 units,
// never inside a surrogate pair) and the points exactly as sent.
#include <string>

#include "platform/engine/component.h"
#include "platform/engine/ui.h"

namespace vt {

class PlayerRanking : public Component {
  VT_COMPONENT(PlayerRanking)
 public:
  Handle<Image> tank;
  Handle<Text> playerName;
  Handle<Text> ranking;

  // A skin id the catalogue does not know (it comes from the network) shows the "base"
  // picture, with one log line.
  void SetValues(std::string _name, std::string _ranking, std::string _skin);

  void Describe(Fields& f) override;
};

}  // namespace vt

#pragma once
// Dresses the opponent's tank in a skin of the catalogue. Given "" it draws a catalogue
// position by chance (mostly the first few); given an id the catalogue does not know
// (the name server sends ids unchecked) it logs and draws the same way. The opponent never
// wears the skin the player wears: a service answer naming it, or a draw landing on it,
// is drawn again.
#include <string>

#include "platform/engine/component.h"
#include "platform/engine/render_components.h"

namespace vt {

class Random;

class SkinManagerEnemy : public Component {
  VT_COMPONENT(SkinManagerEnemy)
 public:
  Handle<MeshRenderer> tankBase;
  Handle<MeshRenderer> tankTorreta;

  void SetSkin(std::string _skin);

  // The weighted draw over catalogue positions 0 to 26: 0 with 37.5 %, each of 1-8 with
  // 4.6875 %, each of 9-17 with 20/9 %, each of 18-26 with 5/9 %.
  static int DrawPosition(Random& rng);
  static constexpr int kMaxDraws = 50;

  void Describe(Fields& f) override;

 private:
  std::string appliedSkin;  // id of the skin worn, for the dump
};

}  // namespace vt

#include "menus/SkinManagerEnemy.h"

namespace vt {

// Until the skin catalogue exists the opponent keeps the materials the scene gave it.
void SkinManagerEnemy::SetSkin(std::string _id) { appliedSkin = std::move(_id); }

void SkinManagerEnemy::Describe(Fields& f) {
  f("appliedSkin", appliedSkin);
  f.Op("SetSkin", this, &SkinManagerEnemy::SetSkin);
}

}  // namespace vt

/*
 * Advances the offset on each frame, even while no material is set to show it.
 */
#include "duel/TextureMover.h"

namespace vt {

void TextureMover::OnFrame() {
  value += DeltaTime() * velocity;
  if (material) material->textureOffset = {value, 0};
}

void TextureMover::Describe(Fields& f) { f("velocity", velocity)("material", material)("value", value); }

}  // namespace vt

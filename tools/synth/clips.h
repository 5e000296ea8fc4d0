#pragma once
// The game's sound clips: one recipe each, with the volume scale the game plays it at and
// how loud it may be at that scale next to the shot.
#include <string>
#include <vector>

#include "tools/synth/dsp.h"

namespace synth {

struct ClipSpec {
  std::string name;   // file name without extension
  Buf (*make)();      // the raw sound, any level
  double cueScale;    // volume scale of its cue (1 for the shot, the whoosh, the reward...)
  double ceilingLu;   // loudest it may be at cueScale, in LU relative to the shot at 1.0
  bool loop = false;  // loops seamlessly: kept periodic, no fades
};

const std::vector<ClipSpec>& AllClips();

}  // namespace synth

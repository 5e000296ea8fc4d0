#pragma once
// The look of the desktop stand-ins' overlays (the pretend video, the share sheet, the
// review card): UI objects made with the UI kit in the running scene, on a canvas above
// the game's. Their colours are named here once.
#include "platform/engine/render_components.h"
#include "platform/engine/ui_kit.h"

namespace vt::stand_in {

// Above every canvas of the game.
constexpr int kSortOrder = 1000;

// Button captions sit a little lower and smaller than the game's.
constexpr ui::CaptionLook kCaption{.y = 3, .heightShare = 0.38f};

inline const Color kCard = Color::FromBytes(38, 50, 92);  // opaque: the game behind must not show through
inline const Color kFace = Color::FromBytes(79, 195, 247);
inline const Color kQuiet = Color::FromBytes(120, 144, 156);  // "not now", "close"
inline const Color kStar = Color::FromBytes(255, 193, 7);
inline const Color kPaper = Color::FromBytes(250, 250, 252);
inline const Color kInk = Color::FromBytes(33, 33, 48);
inline const Color kInkSoft = Color::FromBytes(90, 90, 110);
inline const Color kVideoBack{0.04f, 0.04f, 0.07f, 1};  // opaque: a video hides the game
inline const Color kVideoScreen{0.12f, 0.14f, 0.22f, 1};
inline const Color kVideoBar = Color::FromBytes(255, 202, 40);

}  // namespace vt::stand_in

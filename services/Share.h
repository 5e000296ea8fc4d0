#pragma once
// Sharing the game: the start panel's share button captures the frame as displayed and
// hands it, with a subject, a text and the store link, to the platform's share sheet.
#include <string>

#include "platform/engine/routine.h"

namespace vt {

inline constexpr const char* kShareFileName = "Vortank.png";
inline constexpr const char* kShareSubject = "Vortank";
inline constexpr const char* kShareText = "Look this game called Vortank";

// The cache folder joined with kShareFileName. Without a cache folder (scenario runs set
// none) a folder of this process under the system's temporary folder.
std::string SharePicturePath();

// A timed sequence for the start panel (StartRoutine(TakeScreenshotAndShare())): at the
// end of the frame it writes the screen as "Vortank.png", replacing the last one, then
// opens the share sheet and logs its result as "Share result: R, selected app: T". A
// picture that cannot be captured or written is one "share: ..." line and no sheet.
Routine TakeScreenshotAndShare();

}  // namespace vt

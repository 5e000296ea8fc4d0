/*
 * Plays the game's cues and applies the stored sound and vibration options. One-shot cues go
 * through OneShot, which records them and then plays them on the first source; the typing loop has
 * the second source to itself, so stopping it leaves the other cues alone. Some cues also vibrate
 * the device, through the process-wide Vibrator switch.
 */
#include "core/SoundManager.h"

#include "core/ProfileKeys.h"
#include "core/Vibrator.h"
#include "platform/engine/recorder.h"
#include "platform/prefs/prefs.h"

namespace vt {

Handle<SoundManager> SoundManager::instance;

void SoundManager::OnCreate() {
  if (!instance) instance = Handle<SoundManager>(this);
}

// Vibrator turns itself on at first use, so the stored options have to be applied here for a
// switched-off vibration to hold from the start.
void SoundManager::OnStart() {
  SetGlobalAudio();
  SetGlobalVibration();
}

void SoundManager::OneShot(const char* cue, const ClipRef& clip, float volume) {
  // Recorded before the source and clip are tested, so a cue with nothing to play still appears in
  // the record.
  TheRecorder().cues.push_back({CurrentFrame(), cue, volume});
  if (audioSource && clip) audioSource->PlayOneShot(clip, volume);
}

void SoundManager::PlayShot(float _volume, TypeTank _typeTank) {
  OneShot("PlayShot", shot, _volume);
  // Only the player's own type vibrates, 50 ms for a shot and 20 ms for a hit; the opponent's cues
  // are sound only.
  if (_typeTank == TypeTank::Player) Vibrator::Vibrate(50);
}

void SoundManager::PlayHit(TypeTank _typeTank) {
  OneShot("PlayHit", hit, 0.35f);
  if (_typeTank == TypeTank::Player) Vibrator::Vibrate(20);
}

void SoundManager::PlayHitBullets() { OneShot("PlayHitBullets", hitBullets, 0.15f); }
void SoundManager::PlayCrash(float _volume) { OneShot("PlayCrash", crash, _volume); }
void SoundManager::PlayReload() { OneShot("PlayReload", reload, 0.25f); }
void SoundManager::PlayPlayerFound() { OneShot("PlayPlayerFound", playerFound, 0.5f); }

void SoundManager::PlayClick() {
  OneShot("PlayClick", click, 0.5f);
  Vibrator::Vibrate(20);
}

void SoundManager::PlayBeep() { OneShot("PlayBeep", beep, 0.5f); }
void SoundManager::PlayWin() { OneShot("PlayWin", win, 0.5f); }

void SoundManager::PlayLose() {
  // The buzz leads the sound here, unlike the other cues.
  Vibrator::Vibrate(50);
  OneShot("PlayLose", lose, 0.25f);
}

void SoundManager::PlayGood() { OneShot("PlayGood", good, 1.0f); }
void SoundManager::PlayTimeSeconds() { OneShot("PlayTimeSeconds", timeSeconds, 0.25f); }
void SoundManager::PlayTimeStop() { OneShot("PlayTimeStop", timeFinish, 0.35f); }
void SoundManager::PlayWhoosh() { OneShot("PlayWhoosh", whoosh, 1.0f); }

// Bypasses OneShot because this clip must loop. It keeps sounding until StopWrite, so each start
// needs a matching stop.
void SoundManager::PlayWrite() {
  TheRecorder().cues.push_back({CurrentFrame(), "PlayWrite", 1.0f});
  if (!audioSource2) return;
  audioSource2->volume = 1;
  audioSource2->clip = write;
  audioSource2->loop = true;
  audioSource2->Play();
}

void SoundManager::StopWrite() {
  // Recorded with volume 0 even when there is no second source, which marks the loop's end in the
  // record.
  TheRecorder().cues.push_back({CurrentFrame(), "StopWrite", 0.0f});
  if (audioSource2) audioSource2->Stop();
}

void SoundManager::SetGlobalAudio() {
  // Only a stored 1 is audible. The option is read just here, so code that changes it must call
  // this again for the change to be heard.
  SetListenerVolume(Prefs().GetInt(ProfileKeys::PP_OPTION_SOUND) == 1 ? 1.0f : 0.0f);
}

void SoundManager::SetGlobalVibration() {
  Vibrator::SetActive(Prefs().GetInt(ProfileKeys::PP_OPTION_VIBRATION) == 1);
}

void SoundManager::Describe(Fields& f) {
  f("audioSource", audioSource)("audioSource2", audioSource2)("shot", shot)("hit", hit)("hitBullets", hitBullets)(
      "crash", crash)("reload", reload)("playerFound", playerFound)("click", click)("beep", beep)("win", win)(
      "lose", lose)("good", good)("timeSeconds", timeSeconds)("timeFinish", timeFinish)("whoosh", whoosh)(
      "write", write)("birds", birds);
  using S = SoundManager;
  // The operation names repeat the strings the cues record; rename both together.
  f.Op("PlayShot", this, &S::PlayShot).Op("PlayHit", this, &S::PlayHit).Op("PlayHitBullets", this, &S::PlayHitBullets);
  f.Op("PlayCrash", this, &S::PlayCrash).Op("PlayReload", this, &S::PlayReload);
  f.Op("PlayPlayerFound", this, &S::PlayPlayerFound).Op("PlayClick", this, &S::PlayClick).Op("PlayBeep", this, &S::PlayBeep);
  f.Op("PlayWin", this, &S::PlayWin).Op("PlayLose", this, &S::PlayLose).Op("PlayGood", this, &S::PlayGood);
  f.Op("PlayTimeSeconds", this, &S::PlayTimeSeconds).Op("PlayTimeStop", this, &S::PlayTimeStop);
  f.Op("PlayWhoosh", this, &S::PlayWhoosh).Op("PlayWrite", this, &S::PlayWrite).Op("StopWrite", this, &S::StopWrite);
  // Unlike the cues, these two leave no entry in the record.
  f.Op("SetGlobalAudio", [this] { SetGlobalAudio(); });
  f.Op("SetGlobalVibration", [this] { SetGlobalVibration(); });
}

}  // namespace vt

#pragma once
// Every sound cue of the game, and the two stored options (sound, vibration). Cues never
// check the sound option: silence is the listener volume, set by SetGlobalAudio. Each cue
// call is recorded in TheRecorder().cues as {frame, operation name, volume scale}.
#include "duel/TypeTank.h"
#include "platform/audio/audio.h"
#include "platform/engine/component.h"

namespace vt {

class SoundManager : public Component {
  VT_COMPONENT(SoundManager)
 public:
  static Handle<SoundManager> instance;

  Handle<AudioSource> audioSource;   // one-shot cues
  Handle<AudioSource> audioSource2;  // the typing loop only
  ClipRef shot, hit, hitBullets, crash, reload, playerFound, click, beep, win, lose, good, timeSeconds,
      timeFinish, whoosh, write, birds;

  void PlayShot(float _volume, TypeTank _typeTank);
  void PlayHit(TypeTank _typeTank);
  void PlayHitBullets();
  void PlayCrash(float _volume);
  void PlayReload();
  void PlayPlayerFound();
  void PlayClick();
  void PlayBeep();
  void PlayWin();
  void PlayLose();
  void PlayGood();
  void PlayTimeSeconds();
  void PlayTimeStop();
  void PlayWhoosh();
  void PlayWrite();
  void StopWrite();

  void SetGlobalAudio();
  void SetGlobalVibration();

  void OnCreate() override;
  void OnStart() override;
  void Describe(Fields& f) override;

 private:
  void OneShot(const char* cue, const ClipRef& clip, float volume);
};

}  // namespace vt

/*
 * Shows four stored switches and flips them on a tap. A click handler works out the new value, and
 * SetSwitch paints and stores it; sound and vibration are then applied through SoundManager before
 * Feedback beeps and buzzes. Activate repaints the labels from the store whenever the page opens,
 * with the aim switch taking its state from AimCue.
 */
#include "menus/PanelOptions.h"

#include "core/ProfileKeys.h"
#include "core/SoundManager.h"
#include "core/Vibrator.h"
#include "duel/DuelHints.h"
#include "platform/engine/object.h"
#include "platform/engine/settings.h"
#include "platform/engine/strings.h"
#include "platform/prefs/prefs.h"

namespace vt {

namespace {
SoundManager* Sound() { return SoundManager::instance.get(); }
// Only 1 counts as on when flipping, so a stored 2 shows "ON" but flips to 1.
int Flipped(const std::string& key) { return Prefs().GetInt(key) != 1 ? 1 : 0; }
}  // namespace

void PanelOptions::OnStart() {
  if (version) version->text = AppVersion();
}

void PanelOptions::ShowSwitch(const Handle<Text>& label, bool on) {
  if (Text* t = label.get()) {
    t->text = Tr(on ? "options.on" : "options.off");
    t->color = on ? verde : rojo;
  }
}

void PanelOptions::SetSwitch(const Handle<Text>& label, const std::string& key, int _value) {
  // Any nonzero value is painted as on. The value is stored even when the label is missing.
  ShowSwitch(label, _value != 0);
  Prefs().SetInt(key, _value);
}

void PanelOptions::SetSound(int _value) { SetSwitch(soundText, ProfileKeys::PP_OPTION_SOUND, _value); }
void PanelOptions::SetVibration(int _value) { SetSwitch(vibrationText, ProfileKeys::PP_OPTION_VIBRATION, _value); }
void PanelOptions::SetLuck(int _value) { SetSwitch(luckText, ProfileKeys::PP_OPTION_LUCK, _value); }

void PanelOptions::Activate() {
  PrefStore& p = Prefs();
  // These setters write back the number they have just read: a stored 2 stays 2 here and becomes 1
  // only when flipped.
  SetSound(p.GetInt(ProfileKeys::PP_OPTION_SOUND));
  SetVibration(p.GetInt(ProfileKeys::PP_OPTION_VIBRATION));
  SetLuck(p.GetInt(ProfileKeys::PP_OPTION_LUCK));
  // Shown, not stored: until flipped, the cue follows the wins.
  ShowSwitch(aimText, AimCue::Wanted());
  gameObject().SetActive(true);
}

void PanelOptions::Feedback() {
  if (auto* s = Sound()) s->PlayBeep();
  Vibrator::Vibrate(20);
}

void PanelOptions::ClickSound() {
  SetSound(Flipped(ProfileKeys::PP_OPTION_SOUND));
  // The call carries no value, so the new preference has to be written before it.
  if (auto* s = Sound()) s->SetGlobalAudio();
  Feedback();
}

void PanelOptions::ClickVibration() {
  SetVibration(Flipped(ProfileKeys::PP_OPTION_VIBRATION));
  if (auto* s = Sound()) s->SetGlobalVibration();
  Feedback();
}

void PanelOptions::ClickLuck() {
  SetLuck(Flipped(ProfileKeys::PP_OPTION_LUCK));
  Feedback();
}

void PanelOptions::ClickAim() {
  // Flips what the player sees, not the stored number: if the wins have switched the cue on and
  // nothing is stored yet, the first tap stores 0 and turns it off.
  SetSwitch(aimText, ProfileKeys::PP_OPTION_AIM, AimCue::Wanted() ? 0 : 1);
  Feedback();
}

void PanelOptions::Close() {
  if (auto* s = Sound()) s->PlayClick();
  gameObject().SetActive(false);
}

void PanelOptions::Describe(Fields& f) {
  f("verde", verde)("rojo", rojo)("soundText", soundText)("vibrationText", vibrationText)("luckText", luckText);
  f("aimText", aimText)("version", version);
  f.Op("Activate", [this] { Activate(); });
  f.Op("ClickSound", [this] { ClickSound(); });
  f.Op("ClickVibration", [this] { ClickVibration(); });
  f.Op("ClickLuck", [this] { ClickLuck(); });
  f.Op("ClickAim", [this] { ClickAim(); });
  f.Op("Close", [this] { Close(); });
}

}  // namespace vt

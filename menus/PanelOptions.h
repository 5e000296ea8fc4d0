#pragma once
// The options page: sound, vibration, luck and aim-cue switches shown as "ON"/"OFF", the app's
// version and a close button. Each switch writes its stored option at once; sound and
// vibration are applied at once too, before the feedback, so switching sound off is silent.
#include "core/Panel.h"
#include "platform/engine/component.h"
#include "platform/engine/ui.h"

namespace vt {

class PanelOptions : public Panel {
  VT_COMPONENT(PanelOptions)
 public:
  Color verde{0.30f, 0.85f, 0.35f, 1};
  Color rojo{0.95f, 0.25f, 0.25f, 1};
  Handle<Text> soundText;
  Handle<Text> vibrationText;
  Handle<Text> luckText;
  Handle<Text> aimText;
  Handle<Text> version;

  void Activate() override;
  void ClickSound();
  void ClickVibration();
  void ClickLuck();
  void ClickAim();  // stores the switch: from then on it, not the wins, decides the cue
  void Close();

  void OnStart() override;
  void Describe(Fields& f) override;

 private:
  void SetSound(int _value);
  void SetVibration(int _value);
  void SetLuck(int _value);
  void SetSwitch(const Handle<Text>& label, const std::string& key, int _value);
  void ShowSwitch(const Handle<Text>& label, bool on);
  void Feedback();
};

}  // namespace vt

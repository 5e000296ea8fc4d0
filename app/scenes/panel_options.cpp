/*
 * Builds the options popup: a backdrop that takes the presses, a card with four switch rows, the
 * version and a close button. SwitchRow binds each button to an operation named by a string and
 * returns the ON/OFF label, which is then kept as a handle in PanelOptions. The colours have to be
 * set on that component before the rows are made, as SwitchRow reads one of them. The root is
 * returned inactive.
 */
#include "app/scenes/palette.h"
#include "app/scenes/panels.h"
#include "menus/PanelOptions.h"
#include "platform/engine/settings.h"
#include "platform/engine/strings.h"

namespace vt {

namespace {

// One switch row: caption on the left, a pill button holding the ON/OFF label on the right.
Text& SwitchRow(Scene& s, GameObject& card, const std::string& name, const std::string& caption, float y,
                PanelOptions& po, const std::string& op) {
  GameObject& row = ui::Node(s, card, name + "Row", {0, y});
  ui::Panel(s, row, name + "RowBack", {0, 0}, {720, 150}, Color{0, 0, 0, 0.22f});
  // The caption box spans -340 to 80 and the button 90 to 330, so a caption that fills its box
  // still stops 10 units short of the button.
  GameObject& c = ui::Label(s, row, name + "Caption", caption, {-130, 0}, 56, Font::Title);
  c.Get<Text>()->size = {420, 90};
  c.Get<Text>()->align = Align::Left;
  ui::Panel(s, row, name + "ButtonShadow", {210, -10}, {240, 110}, look::kShadow);
  GameObject& b = ui::ButtonWith(s, row, name + "Button", "", {210, 0}, {240, 110}, look::kCardLight, po, op);
  // The label starts as ON in green without reading the setting; returning it is what lets
  // PanelOptions change it later.
  GameObject& label = ui::Label(s, b, name + "Text", Tr("options.on"), {0, 2}, 56, Font::Title, po.verde);
  label.Get<Text>()->size = {220, 90};
  return *label.Get<Text>();
}

}  // namespace

GameObject& BuildPanelOptions(Scene& s, GameObject& canvas) {
  GameObject& root = ui::Node(s, canvas, "panelOptions", {0, 0});
  auto& po = root.Add<PanelOptions>();
  po.verde = Color::FromBytes(118, 255, 122);
  po.rojo = Color::FromBytes(255, 82, 82);

  GameObject& dim = ui::Panel(s, root, "optionsBack", {0, 0}, {kCanvasWidth * 1.2f, kCanvasHeight * 1.2f},
                              Color{0, 0, 0, 0.55f}, "ui/white");
  dim.Get<Image>()->raycastTarget = true;
  // Opaque: the upgrade grid under it must not show through.
  GameObject& card = look::Card(s, root, "optionsCard", {0, 40}, {860, 1000}, Color::FromBytes(38, 50, 92));
  GameObject& title = ui::Panel(s, card, "optionsTitle", {0, 440}, {640, 140}, look::kSky);
  ui::Label(s, title, "optionsTitleText", Tr("options.title"), {0, 4}, 84, Font::Title);

  // Rows are 180 apart and 150 high, leaving 30 between them. The last one ends at -395, above the
  // version line at -440.
  Text& sound = SwitchRow(s, card, "sound", Tr("options.sound"), 220, po, "ClickSound");
  Text& vibration = SwitchRow(s, card, "vibration", Tr("options.vibration"), 40, po, "ClickVibration");
  Text& luck = SwitchRow(s, card, "luck", Tr("options.luck"), -140, po, "ClickLuck");
  Text& aim = SwitchRow(s, card, "aim", Tr("options.aim"), -320, po, "ClickAim");

  ui::Label(s, card, "versionCaption", Tr("options.version"), {-120, -440}, 40, Font::Title, Color{1, 1, 1, 0.8f});
  GameObject& version = ui::Label(s, card, "version", AppVersion(), {120, -440}, 40, Font::Numbers, Color{1, 1, 1, 0.8f});

  ui::CloseButton(s, card, "buttonClose", {390, 470}, po, "Close");

  po.soundText = Handle<Text>(sound);
  po.vibrationText = Handle<Text>(vibration);
  po.luckText = Handle<Text>(luck);
  po.aimText = Handle<Text>(aim);
  po.version = Handle<Text>(version.Get<Text>());
  root.SetActive(false);
  return root;
}

}  // namespace vt

#pragma once
// UI widgets. UI objects live under an object carrying a Canvas; their positions are in
// canvas units: a 1080 x 1920 portrait canvas with the origin at its centre, x to the
// right and y up, scaled uniformly into the letterboxed view. A widget's rectangle is
// `size` centred on its object's position, scaled by the object's world scale. Drawing
// follows the hierarchy depth-first, so later siblings and children draw on top.
#include <functional>
#include <glm/glm.hpp>
#include <string>

#include "platform/engine/component.h"
#include "platform/engine/reflect.h"

namespace vt {

constexpr float kCanvasWidth = 1080.0f;
constexpr float kCanvasHeight = 1920.0f;

// A screen canvas, or a world-space one: then its object's world transform places the
// widgets in the 3D scene, one canvas unit being `unitsPerPixel` world units, and they are
// drawn with the 3D scene (turned to face the camera when `faceCamera`). Presses reach
// screen canvases only.
class Canvas : public Component {
  VT_COMPONENT(Canvas)
 public:
  int sortOrder = 0;
  bool worldSpace = false;
  float unitsPerPixel = 0.01f;
  bool faceCamera = true;
};

// Fades an object and everything under it: the renderer multiplies their alpha by `alpha`.
class CanvasGroup : public Component {
  VT_COMPONENT(CanvasGroup)
 public:
  float alpha = 1;
};

// A four-corner colour gradient, multiplied with the text colour when enabled.
struct ColorGradient {
  bool enabled = false;
  Color topLeft, topRight, bottomLeft, bottomRight;
  bool operator==(const ColorGradient&) const = default;
};

enum class Font { Title, Numbers };
enum class Align { Center, Left, Right };

class Text : public Component {
  VT_COMPONENT(Text)
 public:
  std::string text;
  Color color;
  ColorGradient gradient;
  Color outlineColor{0.1f, 0.1f, 0.15f, 1};
  float outline = 0.1f;  // outline width as a share of the text height
  Font font = Font::Title;
  float fontSize = 64;   // canvas units
  Align align = Align::Center;
  glm::vec2 size{400, 100};
  void DumpInline(Json& j) const override;
  void Describe(Fields& f) override;
};

// Sprites are named images: a file under assets/sprites/ (without ".png") or one of the
// renderer's built-in shapes ("ui/rounded", "ui/circle", "ui/white").
class Image : public Component {
  VT_COMPONENT(Image)
 public:
  std::string sprite = "ui/white";
  Color color;
  glm::vec2 size{100, 100};
  bool filled = false;  // when true, only `fill` of the width is drawn, from the left
  bool raycastTarget = false;  // catches presses, so buttons behind it cannot be pressed
  float fill() const { return fill_; }
  void SetFill(float amount);  // held within [0, 1]
  void DumpInline(Json& j) const override;
  void Describe(Fields& f) override;

 private:
  float fill_ = 1;
};

class Slider : public Component {
  VT_COMPONENT(Slider)
 public:
  glm::vec2 size{600, 60};
  Color trackColor{1, 1, 1, 1};
  std::string trackSprite = "ui/rounded";
  std::string handleSprite = "ui/circle";
  Color handleColor{1, 1, 1, 1};
  float value() const { return value_; }
  void SetValue(float v);  // held within [0, 1]
  void DumpInline(Json& j) const override;
  void Describe(Fields& f) override;

 private:
  float value_ = 0;
};

// A button, bound by name to an operation of a component: "Class.Operation".
class Button : public Component {
  VT_COMPONENT(Button)
 public:
  glm::vec2 size{300, 120};
  // Presses also land this far below the face (canvas units, before scale): a caption
  // under a round button is where many thumbs aim.
  float reachBelow = 0;
  bool interactable = true;  // shown as "enabled" in the dump
  Handle<Component> target;
  std::string operation;
  // Called, when not empty, for a press that began and ended on the button while it was
  // shown but not interactable: the target's answer to a press that can do nothing.
  std::string refusedOperation;
  // A press plays the press animation and calls the operation through its declaration.
  // False (with a log line) when the target has no such operation.
  bool Click();
  // Told of every click before it runs: a replay records the presses made from outside
  // the frame's own steps (a bot's, a developer's), which no recorded touch reproduces.
  static inline std::function<void(Button&)> onClick;
  bool Refuse();  // calls refusedOperation
  void Bind(Component& t, std::string op) {
    target = Handle<Component>(t);
    operation = std::move(op);
  }
  std::string binding() const;  // "Class.Operation"
  void DumpInline(Json& j) const override;
  void Describe(Fields& f) override;
  // Game time of the last press, for the renderer's press animation (which never touches
  // the object's own scale, so game tweens on the button keep their values).
  double pressedAt = -1;
  // Set on buttons inside a view that also swipes: a press that travelled further than a
  // tap's slop was a drag and clicks nothing.
  bool inSwipeView = false;
  // Game time since which the button has been shown without a break (-1 while it is not),
  // kept by the pointer dispatch.
  double shownSince = -1;
};

// A button ignores presses that begin in its first `kSettleSeconds` on screen (a finger
// tapping fast meant the screen before), and a button in a swiping view ignores a press
// that travelled more than `kTapSlop` canvas units.
constexpr double kSettleSeconds = 0.35;
constexpr float kTapSlop = 0.02f * kCanvasWidth;

// A label's width kept within the panel (an Image) it is placed on, so a longer text
// shrinks instead of running past the panel's edges; a label set above or below its
// panel, or on an object without an Image, keeps `width`.
float WidthOnPanel(const GameObject& parent, glm::vec2 pos, float width);

// Screen pixels (top-left origin) to canvas units, for a screen of the given size.
glm::vec2 ScreenToCanvas(glm::vec2 pixel, glm::vec2 screen);
glm::vec2 CanvasToScreen(glm::vec2 canvas, glm::vec2 screen);
float CanvasScale(glm::vec2 screen);  // pixels per canvas unit

// The UI's pointer handling, called once per frame after input: a press that began on a
// shown, pressable button that has settled on screen and is released over it clicks it. A
// press that began anywhere else (before the button was shown or had settled, or beside it
// and slid on) never does, nor does one whose button was hidden or switched off while it
// was held, nor a drag in a swiping view.
void DispatchUiPointer(Scene& scene, glm::vec2 screenSize);
// The topmost interactable, active button under a canvas point, or null.
Button* ButtonAt(Scene& scene, glm::vec2 canvasPoint);
// The topmost active button under a canvas point, interactable or not, or null when
// something else that takes presses covers the point.
Button* TopButtonAt(Scene& scene, glm::vec2 canvasPoint);

// Screen size in pixels, set by the backend (headless: 1080 x 1920 unless told otherwise).
glm::vec2 ScreenSize();
void SetScreenSize(glm::vec2 size);

}  // namespace vt

VT_ENUM_NAMES(vt::Font, "Title", "Numbers");
VT_ENUM_NAMES(vt::Align, "Center", "Left", "Right");

#pragma once
// A tank skin: the hull and turret materials, the menu picture, the shop price and whether
// the gift panel may offer it. Ownership is the preference key equal to `id`.
//
// Records are authored as assets/skins/*.json, one skin a file:
//   {"id": "base", "orderId": 0, "image": "skins/base", "price": 0, "isVideoSkin": false,
//    "mat_Bottom": {"color": "#4CAF50", "texture": "", "emission": "#000000"},
//    "mat_Top":    {"color": "#2E7D32"}}
// Colours are "#RRGGBB" or "#RRGGBBAA"; `texture` names a file under assets/textures/.
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/reflect.h"
#include "platform/engine/render_components.h"

namespace vt {

struct Skin {
  std::string id;
  int orderId = 0;
  std::string image;  // sprite name, a file under assets/sprites/ without ".png"
  MaterialRef mat_Bottom;
  MaterialRef mat_Top;
  bool isVideoSkin = false;
  int price = 0;
};

// Reads one record. A record without an id or with a field of the wrong type is one
// "skins: ..." log line naming the file and no skin; a bad or missing colour keeps grey.
// A skin argument of an operation called from a scenario: its id, looked up in the running
// scene's catalogue.
bool ArgFromValue(const Value& v, Skin& out, std::string& err);

bool ParseSkin(const nlohmann::json& record, const std::string& file, Skin& out);

// Every record of assets/skins/, in file-name order. Files that do not parse are left out
// (each with its log line); an id that repeats an earlier one is left out the same way.
std::vector<Skin> LoadSkins();

// Text from outside (a server answer, a store value) made fit for one log line: invalid
// UTF-8 replaced, control characters written as \xNN, cut to 32 UTF-16 units with "...".
std::string ShortForLog(std::string_view text);

// "#RRGGBB" / "#RRGGBBAA" to a colour; false for anything else.
bool ParseHexColor(const std::string& text, Color& out);

template <>
struct FieldTraits<Skin> {
  static Json Dump(const Skin& s) {
    return Json{{"id", s.id},
                {"orderId", s.orderId},
                {"image", s.image},
                {"mat_Bottom", FieldTraits<MaterialRef>::Dump(s.mat_Bottom)},
                {"mat_Top", FieldTraits<MaterialRef>::Dump(s.mat_Top)},
                {"isVideoSkin", s.isVideoSkin},
                {"price", s.price}};
  }
  static bool Set(Skin&, const Value&, std::string& err) { return err = "skins cannot be set", false; }
  static Object* Target(const Skin&) { return nullptr; }
};

}  // namespace vt

#include "menus/Skin.h"

#include <fmt/format.h>

#include <set>

#include "platform/engine/assets.h"
#include "platform/engine/log.h"
#include "protocol/text.h"

namespace vt {
namespace {

constexpr Color kFallbackGrey{0.6f, 0.6f, 0.62f, 1};

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A material description: {"color", "texture", "emission"}; only the colour is required.
MaterialRef ParseMaterial(const nlohmann::json& j, const std::string& name, const std::string& file) {
  // Starting from grey means each early exit and failed colour below still leaves a material that
  // can be drawn.
  auto m = MakeMaterial(name, kFallbackGrey);
  if (!j.is_object()) {
    Logf("skins: {}: {} is not a material description; grey instead", file, name);
    return m;
  }
  auto color = j.find("color");
  if (color == j.end() || !color->is_string() || !ParseHexColor(color->get<std::string>(), m->color))
    Logf("skins: {}: {} has no usable colour; grey instead", file, name);
  if (auto t = j.find("texture"); t != j.end() && t->is_string()) m->texture = t->get<std::string>();
  if (auto e = j.find("emission"); e != j.end()) {
    if (!e->is_string() || !ParseHexColor(e->get<std::string>(), m->emission)) {
      Logf("skins: {}: {} has an unreadable emission; none instead", file, name);
      // Black adds no glow. This applies to an unreadable value; an absent emission keeps what
      // MakeMaterial set.
      m->emission = {0, 0, 0, 1};
    }
  }
  return m;
}

}  // namespace

bool ParseHexColor(const std::string& text, Color& out) {
  if ((text.size() != 7 && text.size() != 9) || text[0] != '#') return false;
  // Alpha starts at 255, so the six-digit form is opaque.
  int bytes[4] = {0, 0, 0, 255};
  // Each step reads two digits after the '#'. "#4CAF50" has 7 characters, so i is 0, 2 and 4,
  // giving 4C = 4 * 16 + 12 = 76, then 175 and 80.
  for (size_t i = 0; i + 1 < text.size(); i += 2) {
    int hi = HexDigit(text[i + 1]), lo = HexDigit(text[i + 2]);
    if (hi < 0 || lo < 0) return false;
    bytes[i / 2] = hi * 16 + lo;
  }
  // Written only once all digits are read, so a failed parse leaves the caller's colour as it was;
  // ParseMaterial relies on this to keep its grey.
  out = Color::FromBytes(bytes[0], bytes[1], bytes[2], bytes[3]);
  return true;
}

std::string ShortForLog(std::string_view text) {
  constexpr size_t kUnits = 32;
  std::string cut = CutUtf16(text, kUnits);
  const bool longer = CutUtf16(text, kUnits + 1).size() > cut.size();
  std::string out;
  for (unsigned char c : cut) {
    if (IsControl(c)) out += fmt::format("\\x{:02X}", c);
    else out += static_cast<char>(c);
  }
  return longer ? out + "..." : out;
}

bool ParseSkin(const nlohmann::json& r, const std::string& file, Skin& out) {
  if (!r.is_object()) {
    Logf("skins: {}: not a skin record, skipped", file);
    return false;
  }
  auto id = r.find("id");
  if (id == r.end() || !id->is_string() || id->get<std::string>().empty()) {
    Logf("skins: {}: no id, skipped", file);
    return false;
  }
  // Built in a local and moved out at the end, so a refused record leaves the caller's skin
  // untouched.
  Skin s;
  s.id = id->get<std::string>();
  // A missing key is accepted and keeps the field's default of 0; a value such as 12.5 or "12"
  // refuses the record.
  auto integer = [&](const char* key, int& field) {
    auto it = r.find(key);
    if (it == r.end()) return true;
    if (!it->is_number_integer()) return false;
    field = it->get<int>();
    return true;
  };
  if (!integer("orderId", s.orderId) || !integer("price", s.price)) {
    Logf("skins: {}: orderId and price must be integers, skipped", file);
    return false;
  }
  if (auto v = r.find("isVideoSkin"); v != r.end()) {
    if (!v->is_boolean()) {
      Logf("skins: {}: isVideoSkin must be true or false, skipped", file);
      return false;
    }
    s.isVideoSkin = v->get<bool>();
  }
  // A missing image, or one that is not a string, falls back to a name made from the id: "base"
  // gives "skins/base".
  if (auto img = r.find("image"); img != r.end() && img->is_string()) s.image = img->get<std::string>();
  else s.image = "skins/" + s.id;
  // A missing material is passed on as null, which ParseMaterial logs and turns grey.
  s.mat_Bottom = ParseMaterial(r.value("mat_Bottom", nlohmann::json()), s.id + "_bottom", file);
  s.mat_Top = ParseMaterial(r.value("mat_Top", nlohmann::json()), s.id + "_top", file);
  out = std::move(s);
  return true;
}

std::vector<Skin> LoadSkins() {
  std::vector<Skin> skins;
  std::set<std::string> ids;
  for (const auto& record : LoadRecords("skins")) {
    Skin s;
    if (!ParseSkin(record.json, record.file, s)) continue;
    // Only a record that parsed claims its id, so a broken file does not block a later good one.
    if (!ids.insert(s.id).second) {
      Logf("skins: {}: id \"{}\" already taken by another file, skipped", record.file, s.id);
      continue;
    }
    skins.push_back(std::move(s));
  }
  return skins;
}

}  // namespace vt

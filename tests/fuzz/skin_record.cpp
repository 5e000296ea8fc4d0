// One skin record as a file of assets/skins/ would hold it, and the colour and log-text
// helpers it leans on.
#include <nlohmann/json.hpp>

#include "menus/Skin.h"
#include "platform/engine/log.h"
#include "tests/fuzz/answer_checks.h"

VT_FUZZ_TARGET(skin_record) {
  vt::log::SetTerminal(false);
  vt::log::ClearRecorded();
  std::string text(reinterpret_cast<const char*>(data), size);
  auto json = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (!json.is_discarded()) {
    vt::Skin skin;
    if (vt::ParseSkin(json, "fuzz.json", skin)) VT_FUZZ_CHECK(!skin.id.empty());
  }
  vt::Color c;
  if (vt::ParseHexColor(text, c)) VT_FUZZ_CHECK(text.size() == 7 || text.size() == 9);
  std::string shown = vt::ShortForLog(text);
  VT_FUZZ_CHECK(utf8::is_valid(shown.begin(), shown.end()));
  for (unsigned char ch : shown) VT_FUZZ_CHECK(ch >= 0x20 && ch != 0x7F);
  return 0;
}

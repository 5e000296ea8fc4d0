/*
 * Looks up display texts by key in a table for the chosen language, with English behind it. One
 * static Tables object holds the language, both tables and the record of missing keys. Tables load
 * on first lookup or in SetLanguage, which discards the whole state first. References returned by
 * Tr therefore last only until the next SetLanguage.
 */
#include "platform/engine/strings.h"

#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>

#include "platform/engine/assets.h"
#include "platform/engine/log.h"
#include "platform/engine/settings.h"

namespace vt {

namespace {

using Table = std::map<std::string, std::string, std::less<>>;

struct Tables {
  std::string language = "en";
  Table english, chosen;
  Table unknown;  // keys no table has, shown as themselves
  bool loaded = false;
  std::set<std::string, std::less<>> reported;  // missing keys already logged
};

Tables& T() {
  static Tables t;
  return t;
}

// A file that gives no JSON object yields an empty table, so lookups fall through to English or to
// the key itself.
Table Read(const std::string& language) {
  Table out;
  const std::string file = "strings/" + language + ".json";
  const nlohmann::json j = LoadJsonAsset(file);  // says why when it cannot
  if (!j.is_object()) return out;
  for (auto it = j.begin(); it != j.end(); ++it) {
    if (it.value().is_string()) out[it.key()] = it.value().get<std::string>();
    else Logf("strings: {} in {} is not a text; it is left out", it.key(), file);
  }
  return out;
}

void EnsureLoaded() {
  Tables& t = T();
  if (t.loaded) return;
  // Set before reading, so a table that fails to load is not tried again on every lookup.
  t.loaded = true;
  t.english = Read("en");
  // For English the chosen table stays empty, and Tr finds its texts in the fallback table.
  t.chosen = t.language == "en" ? Table{} : Read(t.language);
}

}  // namespace

// The first non-empty variable decides, even when it names the C locale: "C.UTF-8" is cut to "c"
// and gives "en".
std::string ChooseLanguage(const std::string& setting) {
  std::string lang = setting;
  if (lang.empty()) {
    for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
      if (const char* v = std::getenv(var); v && *v) {
        lang = v;
        break;
      }
    }
  }
  // "es_ES.UTF-8@euro" -> "es"
  lang = lang.substr(0, lang.find_first_of("_.@"));
  // The cast matters because tolower is undefined for negative char values.
  for (char& c : lang) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (lang.empty() || lang == "c" || lang == "posix") return "en";
  return lang;
}

void SetLanguage(const std::string& language) {
  Tables& t = T();
  // Also clears the reported keys, so gaps are logged afresh for the new language.
  t = Tables{};
  const std::string file = AssetsDir() + "/strings/" + language + ".json";
  std::error_code ec;
  // The name becomes part of a path, so separators and dots are refused to keep it inside the
  // strings folder.
  if (language.find_first_of("/\\.") != std::string::npos || !std::filesystem::is_regular_file(file, ec)) {
    Logf("strings: there is no table for the language \"{}\"; the game speaks English", language);
    t.language = "en";
  } else {
    t.language = language;
  }
  EnsureLoaded();
  Logf("strings: language {}", t.language);
}

const std::string& Language() { return T().language; }

const std::string& Tr(std::string_view key) {
  EnsureLoaded();
  Tables& t = T();
  if (auto it = t.chosen.find(key); it != t.chosen.end()) return it->second;
  const bool english = t.language == "en";
  auto it = t.english.find(key);
  if (!t.reported.contains(key)) {
    // Marked even when nothing is logged, as for a key found while the language is English.
    t.reported.emplace(key);
    if (it == t.english.end()) Logf("strings: no text for the key {}", key);
    else if (!english) Logf("strings: the {} table has no {}; showing the English text", t.language, key);
  }
  if (it != t.english.end()) return it->second;
  // Shown as the key itself, so the gap is visible and still points at what to add.
  return t.unknown.emplace(std::string(key), std::string(key)).first->second;
}

std::string Tr(std::string_view key, std::initializer_list<std::string> args) {
  const std::string& text = Tr(key);
  std::string out;
  auto arg = args.begin();
  for (size_t i = 0; i < text.size(); ++i) {
    // "{} of {}" with "2" and "5" gives "2 of 5". Once the arguments run out, a "{}" stays as
    // written; surplus arguments are dropped. Inserted text is not scanned again.
    if (text.compare(i, 2, "{}") == 0 && arg != args.end()) {
      out += *arg++;
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::vector<std::string> TextKeys() {
  EnsureLoaded();
  std::vector<std::string> keys;
  for (const auto& [k, v] : T().english) keys.push_back(k);
  return keys;
}

}  // namespace vt

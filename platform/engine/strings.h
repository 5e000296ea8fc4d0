#pragma once
// Every text a player reads, by key, from assets/strings/<language>.json: one flat JSON
// object of key -> text. Keys name where a text is shown ("start.play"); a "{}" in a text
// is filled in order by Tr's arguments. English is the fallback: a key the chosen table
// lacks shows the English text, and is logged once.
//
// Until SetLanguage is called the game speaks English, so tests and scenario runs read
// the texts they expect whatever the machine's locale.
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace vt {

// The language a player asked for: `setting` when not empty, else the locale's language
// (LC_ALL, LC_MESSAGES, then LANG; "C" and "POSIX" are English), else "en".
std::string ChooseLanguage(const std::string& setting);
// Loads the table of `language` ("en", "es"); one with no table is a log line and English.
void SetLanguage(const std::string& language);
const std::string& Language();

const std::string& Tr(std::string_view key);
std::string Tr(std::string_view key, std::initializer_list<std::string> args);
// Every key of the English table, for the tests that lay every text out.
std::vector<std::string> TextKeys();

}  // namespace vt

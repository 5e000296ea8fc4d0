#pragma once
// The text rules both ends of the wire share. Bodies and names come from the network, so
// invalid UTF-8 is replaced before anything is read, and no input makes these throw or
// read out of bounds.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace vt {

// Names are shown cut to this many UTF-16 code units.
inline constexpr size_t kNameUnits = 15;

// The separators of the answers: fields of an entry, entries of the ranking list, the
// list from the player's own part, and the position from the player's points.
inline constexpr char kFieldSeparator = '|';
inline constexpr char kEntrySeparator = '-';
inline constexpr char kListEnd = '_';
inline constexpr char kPositionSeparator = '/';

// The first `units` UTF-16 code units of `utf8` (invalid sequences replaced by U+FFFD
// first). A character that needs a surrogate pair is never split: if only its first half
// would fit, the cut is made before it, so the result may be one unit short.
std::string CutUtf16(std::string_view utf8, size_t units);

// Invalid UTF-8 replaced, then every whitespace character (the Unicode White_Space set:
// spaces, tabs, line breaks, no-break and ideographic spaces) removed.
std::string CleanAnswer(std::string_view body);

// True for the code points that CleanAnswer removes.
bool IsAnswerSpace(char32_t cp);

// The C0 controls and DEL: never shown in a label, never stored in a name.
constexpr bool IsControl(char32_t cp) { return cp < 0x20 || cp == 0x7F; }

// `s` without its controls. UTF-8 stays valid: no byte of a longer sequence is below 0x80.
std::string RemoveControls(std::string s);

// Bidirectional controls (an override shows "\u202Egnp.exe" as "exe.png") and zero-width
// characters (a name of them shows blank): never shown in a name, never stored in one.
bool IsHiddenFormat(char32_t cp);

// `s` (valid UTF-8) without controls, bidirectional controls and zero-width characters.
std::string RemoveHidden(std::string_view s);

// '|', '-', '_' or '/'.
bool IsSeparator(char32_t cp);

// Invalid UTF-8 replaced, whitespace, controls, bidirectional controls, zero-width
// characters and separators dropped, cut to kNameUnits;
// nullopt when nothing is left. What the service stores and sends as a name.
std::optional<std::string> CleanName(std::string_view raw);

// A token that can go into an answer unchanged (a skin id, say): non-empty valid UTF-8 of
// at most 64 bytes without whitespace, controls or separators.
bool IsAnswerToken(std::string_view s);

// Text safe inside an HTML element or a quoted attribute: the service's pages and the
// game's balance report.
std::string HtmlEscape(std::string_view text);

}  // namespace vt

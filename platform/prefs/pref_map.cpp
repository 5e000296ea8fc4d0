/*
 * Keeps preferences in a sorted map where each key holds one integer or one string. Getters check
 * the type flag before reading, so a mismatch is logged and yields the same default as an absent
 * key.
 */
#include "platform/prefs/pref_map.h"

#include "platform/engine/log.h"

namespace vt::prefs_detail {

int32_t PrefMap::GetInt(std::string_view key) const {
  auto it = entries_.find(key);
  if (it == entries_.end()) return 0;
  if (it->second.isString) {
    Logf("prefs: key \"{}\" holds a string, read as integer 0", key);
    return 0;
  }
  return it->second.intValue;
}

std::string PrefMap::GetString(std::string_view key) const {
  auto it = entries_.find(key);
  if (it == entries_.end()) return {};
  if (!it->second.isString) {
    Logf("prefs: key \"{}\" holds an integer, read as empty string", key);
    return {};
  }
  return it->second.stringValue;
}

void PrefMap::SetInt(std::string_view key, int32_t value) {
  auto it = entries_.find(key);
  // Looking up by string_view first means a std::string is built only for a new key.
  if (it == entries_.end()) it = entries_.emplace(std::string(key), Value{}).first;
  it->second = Value{.isString = false, .intValue = value, .stringValue = {}};
}

void PrefMap::SetString(std::string_view key, std::string_view value) {
  auto it = entries_.find(key);
  if (it == entries_.end()) it = entries_.emplace(std::string(key), Value{}).first;
  // Assigning a whole new Value clears the old integer, so flag and payload cannot disagree.
  it->second = Value{.isString = true, .intValue = 0, .stringValue = std::string(value)};
}

std::vector<PrefEntry> PrefMap::All() const {
  std::vector<PrefEntry> out;
  out.reserve(entries_.size());
  // The map iterates in key order, so the result needs no sort.
  for (const auto& [key, v] : entries_)
    out.push_back(PrefEntry{.key = key, .isString = v.isString, .intValue = v.intValue, .stringValue = v.stringValue});
  return out;
}

}  // namespace vt::prefs_detail

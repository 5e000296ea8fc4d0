#pragma once
// The in-memory image of a store, shared by both backends, so that type-mismatch
// handling and ordering are the same whether or not a file sits behind it.
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/prefs/prefs.h"

namespace vt::prefs_detail {

class PrefMap {
 public:
  bool Has(std::string_view key) const { return entries_.find(key) != entries_.end(); }
  int32_t GetInt(std::string_view key) const;
  std::string GetString(std::string_view key) const;
  void SetInt(std::string_view key, int32_t value);
  void SetString(std::string_view key, std::string_view value);
  std::vector<PrefEntry> All() const;
  void Clear() { entries_.clear(); }

 private:
  struct Value {
    bool isString = false;
    int32_t intValue = 0;
    std::string stringValue;
  };
  // std::less<> lets string_view keys look up without building a std::string.
  std::map<std::string, Value, std::less<>> entries_;
};

}  // namespace vt::prefs_detail

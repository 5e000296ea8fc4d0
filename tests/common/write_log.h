/*
 * Wraps a memory store and passes reads and writes through to it, while keeping a list of integer
 * writes for a test to inspect. BeginScope and EndScope only drive the numbering here and are not
 * forwarded. String writes reach the store but leave no entry in the list.
 */
#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/prefs/prefs.h"

namespace vt {

// The memory store, noting each integer write and the transaction it belonged to (0: none).
class WriteLog : public PrefStore {
 public:
  struct Write {
    std::string key;
    int32_t value;
    int scope;
  };
  std::vector<Write> writes;

  bool HasKey(std::string_view key) override { return inner_->HasKey(key); }
  int32_t GetInt(std::string_view key) override { return inner_->GetInt(key); }
  void SetInt(std::string_view key, int32_t value) override {
    writes.push_back({std::string(key), value, depth_ > 0 ? scopes_ : 0});
    inner_->SetInt(key, value);
  }
  std::string GetString(std::string_view key) override { return inner_->GetString(key); }
  void SetString(std::string_view key, std::string_view value) override { inner_->SetString(key, value); }
  std::vector<PrefEntry> All() override { return inner_->All(); }
  void Checkpoint() override {}
  void BeginScope() override {
    // Only the outermost begin takes a new number: Begin, Begin, SetInt, End, SetInt, End tags
    // both writes 1.
    if (depth_++ == 0) ++scopes_;
  }
  void EndScope() override { --depth_; }

 private:
  std::unique_ptr<PrefStore> inner_ = MakeMemoryStore();
  int depth_ = 0, scopes_ = 0;
};

}  // namespace vt

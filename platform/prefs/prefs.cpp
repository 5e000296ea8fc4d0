/*
 * Provides a store that lives only in memory, and the slot that holds the process-wide one. Prefs
 * fills an empty slot with a memory store, and SetPrefs swaps in another. PrefScope ties
 * BeginScope and EndScope to its own lifetime.
 */
#include "platform/prefs/prefs.h"

#include <cassert>

#include "platform/prefs/pref_map.h"

namespace vt {
namespace {

class MemoryStore final : public PrefStore {
 public:
  ~MemoryStore() override { assert(depth_ == 0 && "prefs: store destroyed inside a PrefScope"); }
  bool HasKey(std::string_view key) override { return map_.Has(key); }
  int32_t GetInt(std::string_view key) override { return map_.GetInt(key); }
  void SetInt(std::string_view key, int32_t value) override { map_.SetInt(key, value); }
  std::string GetString(std::string_view key) override { return map_.GetString(key); }
  void SetString(std::string_view key, std::string_view value) override { map_.SetString(key, value); }
  std::vector<PrefEntry> All() override { return map_.All(); }
  void Checkpoint() override { assert(depth_ == 0 && "prefs: Checkpoint called inside a PrefScope"); }
  // Writes reach the map at once and are not undone; the depth only feeds the asserts, with nested
  // scopes counting 1, 2, 1, 0.
  void BeginScope() override { ++depth_; }
  void EndScope() override {
    assert(depth_ > 0 && "prefs: EndScope without BeginScope");
    --depth_;
  }

 private:
  prefs_detail::PrefMap map_;
  int depth_ = 0;
};

std::unique_ptr<PrefStore>& Current() {
  static std::unique_ptr<PrefStore> current;
  return current;
}

}  // namespace

// Only a reference is kept, so the store must outlive the scope.
PrefScope::PrefScope(PrefStore& store) : store_(store) { store_.BeginScope(); }
PrefScope::~PrefScope() { store_.EndScope(); }

std::unique_ptr<PrefStore> MakeMemoryStore() { return std::make_unique<MemoryStore>(); }

PrefStore& Prefs() {
  auto& current = Current();
  if (!current) current = MakeMemoryStore();
  return *current;
}

void SetPrefs(std::unique_ptr<PrefStore> store) {
  assert(store && "prefs: SetPrefs needs a store; use MakeMemoryStore() for none");
  // The slot already holds the new store when the old one is destroyed; references got earlier
  // from Prefs() then dangle.
  Current() = std::move(store);
}

}  // namespace vt

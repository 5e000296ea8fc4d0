/*
 * Keeps two small in-memory tables, first-reached moments and summed durations, which calls fill
 * as they happen and Report turns into text without clearing them.
 */
#include "platform/engine/start_marks.h"

#include <ctime>
#include <string_view>
#include <utility>
#include <vector>

namespace vt::start_marks {

namespace {
// The views don't copy the names, so each name passed in must outlive the table, as a string
// literal does.
std::vector<std::pair<std::string_view, int64_t>>& Marks() {
  static std::vector<std::pair<std::string_view, int64_t>> marks;
  return marks;
}
std::vector<std::pair<std::string_view, int64_t>>& Spent() {
  static std::vector<std::pair<std::string_view, int64_t>> spent;
  return spent;
}
}  // namespace

int64_t NowNs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  // Widened before multiplying, so a 32-bit time_t can't overflow: 3 s and 5 ns give 3000000005.
  return int64_t{t.tv_sec} * 1000000000 + t.tv_nsec;
}

void Mark(const char* phase) {
  for (const auto& [name, at] : Marks())
    if (name == phase) return;
  Marks().emplace_back(phase, NowNs());
}

void Spend(const char* work, int64_t ns) {
  // Compares characters, not pointers, so equal names from different callers share one total.
  for (auto& [name, total] : Spent())
    if (name == work) {
      total += ns;
      return;
    }
  Spent().emplace_back(work, ns);
}

std::string Report() {
  std::string out;
  for (const auto& [name, at] : Marks()) out += "mark " + std::string(name) + " " + std::to_string(at) + "\n";
  for (const auto& [name, ns] : Spent()) out += "spent " + std::string(name) + " " + std::to_string(ns) + "\n";
  return out;
}

}  // namespace vt::start_marks

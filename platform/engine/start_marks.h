#pragma once
// Moments of the start (monotonic nanoseconds) and the time spent in work that can fall
// into it (compiling shaders, rasterising text), for bench/start. Main thread only.
#include <cstdint>
#include <string>

namespace vt::start_marks {

int64_t NowNs();
// Records the moment `phase` was reached; a name already marked keeps its first moment.
void Mark(const char* phase);
// Adds `ns` to the total of `work` (counted until Report).
void Spend(const char* work, int64_t ns);
// Times a scope into Spend(work, ...).
class Timed {
 public:
  explicit Timed(const char* work) : work_(work), start_(NowNs()) {}
  ~Timed() { Spend(work_, NowNs() - start_); }
  Timed(const Timed&) = delete;
  Timed& operator=(const Timed&) = delete;

 private:
  const char* work_;
  int64_t start_;
};
// "mark <phase> <ns>" and "spent <work> <ns>" lines, in the order they were first seen.
std::string Report();

}  // namespace vt::start_marks

#pragma once
// One fuzz entry, two builds. With VT_FUZZ_ENTRY (the libFuzzer binaries) the body is
// LLVMFuzzerTestOneInput; without it the body registers under its name, so the corpus
// test of the normal build replays every seed and every saved crash through it.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

namespace vt::fuzz {

using Entry = int (*)(const uint8_t* data, size_t size);

inline std::map<std::string, Entry>& Targets() {
  static std::map<std::string, Entry> targets;
  return targets;
}

struct Registration {
  Registration(const char* name, Entry entry) { Targets()[name] = entry; }
};

}  // namespace vt::fuzz

// A broken promise of the parser: says which and aborts, which both libFuzzer and the
// corpus test report with the input.
#define VT_FUZZ_CHECK(cond)                                       \
  do {                                                            \
    if (!(cond)) {                                                \
      std::fprintf(stderr, "fuzz check failed: %s\n", #cond);     \
      std::abort();                                               \
    }                                                             \
  } while (0)

#ifdef VT_FUZZ_ENTRY
#define VT_FUZZ_TARGET(name) extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
#else
#define VT_FUZZ_TARGET(name)                                                          \
  static int Fuzz_##name(const uint8_t* data, size_t size);                           \
  static const vt::fuzz::Registration kRegistration_##name(#name, &Fuzz_##name);      \
  static int Fuzz_##name(const uint8_t* data, size_t size)
#endif

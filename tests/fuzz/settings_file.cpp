// settings.json as the player (or a broken editor) left it.
#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/engine/log.h"
#include "platform/engine/settings.h"
#include "tests/fuzz/fuzz_target.h"

VT_FUZZ_TARGET(settings_file) {
  vt::log::SetTerminal(false);
  vt::log::ClearRecorded();
  static const std::string path = [] {
    // Memory-backed when there is one: a file per input is most of this target's time.
    std::string tmpl = access("/dev/shm", W_OK) == 0 ? "/dev/shm/vt-fuzz-settings-XXXXXX" : "/tmp/vt-fuzz-settings-XXXXXX";
    int fd = mkstemp(tmpl.data());
    if (fd >= 0) close(fd);
    return tmpl;
  }();
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
  vt::Settings s = vt::LoadSettings(path);
  (void)s;
  return 0;
}

// A scenario file: every line checked before anything runs.
#include "app/scenario/scenario_parser.h"
#include "platform/engine/log.h"
#include "tests/fuzz/fuzz_target.h"

VT_FUZZ_TARGET(scenario_file) {
  vt::log::SetTerminal(false);
  // One process runs many inputs, so recorded lines would otherwise pile up.
  vt::log::ClearRecorded();
  std::string_view text(reinterpret_cast<const char*>(data), size);
  vt::scenario::ParseError error;
  if (auto commands = vt::scenario::Parse(text, error)) {
    int last = 0;
    for (const auto& c : *commands) {
      VT_FUZZ_CHECK(!c.words.empty());
      // Starting from 0, this demands line numbers from 1 that strictly rise; gaps are fine, two
      // commands on one line are not.
      VT_FUZZ_CHECK(c.line > last);
      last = c.line;
      for (const auto& w : c.words) (void)vt::scenario::ToValue(w);
    }
  } else {
    VT_FUZZ_CHECK(error.line >= 1);
  }
  return 0;
}

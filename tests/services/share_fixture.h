#pragma once
// The share sequence's tests: a stand-in for the start panel that starts it.
#include "platform/engine/component.h"
#include "services/Share.h"
#include "tests/common/temp_folders.h"

namespace vt::test {

// A stand-in for the start panel: its ShareIt starts the share sequence.
class Sharer : public Component {
  VT_COMPONENT(Sharer)
 public:
  void ShareIt() { StartRoutine(TakeScreenshotAndShare()); }
  void Describe(Fields& f) override { f.Op("ShareIt", [this] { ShareIt(); }); }
};

}  // namespace vt::test

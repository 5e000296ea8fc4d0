#pragma once
// One real window per test suite, for the tests that run under Xvfb.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/desktop/desktop.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"

namespace vt::test {

// Opens the window (a failure fails the suite with the reason) and registers the suite's scene.
inline std::unique_ptr<Desktop> OpenTestWindow(int width, int height, const std::string& scene, SceneBuilder build) {
  log::SetTerminal(false);
  auto desktop = std::make_unique<Desktop>();
  std::string error;
  DesktopOptions options;
  options.width = width;
  options.height = height;
  if (!desktop->Open(options, error)) {
    ADD_FAILURE() << error;
    return nullptr;
  }
  Engine::Get().RegisterScene(scene, std::move(build));
  return desktop;
}

}  // namespace vt::test

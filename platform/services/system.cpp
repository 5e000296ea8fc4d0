#include "platform/services/system.h"

#include <cassert>

#include "platform/engine/recorder.h"

namespace vt {

void HeadlessSystem::OpenUrl(const std::string& url) { TheRecorder().urls.push_back(url); }

void HeadlessSystem::Quit() { TheRecorder().quit = true; }

namespace {
std::unique_ptr<SystemServices>& Current() {
  static std::unique_ptr<SystemServices> services = std::make_unique<HeadlessSystem>();
  return services;
}
}  // namespace

SystemServices& System() { return *Current(); }

void SetSystem(std::unique_ptr<SystemServices> services) {
  assert(services && "SetSystem needs services");
  Current() = std::move(services);
}

}  // namespace vt

/*
 * Holds the process-wide system services and their headless form, which only notes URLs and a quit
 * in the recorder and opens nothing itself.
 */
#include "platform/services/system.h"

#include <cassert>

#include "platform/engine/recorder.h"
#include "platform/engine/service_slot.h"

namespace vt {

void HeadlessSystem::OpenUrl(const std::string& url) { TheRecorder().urls.push_back(url); }

void HeadlessSystem::Quit() { TheRecorder().quit = true; }

SystemServices& System() { return *ServiceSlot<SystemServices, HeadlessSystem>(); }

void SetSystem(std::unique_ptr<SystemServices> services) { InstallService<SystemServices, HeadlessSystem>(std::move(services)); }

}  // namespace vt

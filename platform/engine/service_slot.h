#pragma once
// The process-wide implementation of one platform interface (HTTP, ads, review, share,
// vibrator, system): a headless default until the app or a test installs another. The
// slot is never destroyed, so a service outlives any scene still loaded at exit.
#include <cassert>
#include <memory>

namespace vt {

template <class Interface, class Default>
std::unique_ptr<Interface>& ServiceSlot() {
  static auto* slot = new std::unique_ptr<Interface>(std::make_unique<Default>());
  return *slot;
}

template <class Interface, class Default>
void InstallService(std::unique_ptr<Interface> service) {
  assert(service && "installing an empty service: pass an implementation");
  ServiceSlot<Interface, Default>() = std::move(service);
}

}  // namespace vt

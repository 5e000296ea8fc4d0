#pragma once
// Leaving the game: opening a URL in the system's browser or store, and quitting.
#include <memory>
#include <string>

namespace vt {

class SystemServices {
 public:
  virtual ~SystemServices() = default;
  virtual void OpenUrl(const std::string& url) = 0;
  // Asks the app to end; the frame loop stops after the current frame.
  virtual void Quit() = 0;
};

// Records each URL in TheRecorder().urls and a quit as TheRecorder().quit = true.
class HeadlessSystem : public SystemServices {
 public:
  void OpenUrl(const std::string& url) override;
  void Quit() override;
};

// The process-wide services. Until SetSystem is called it is a HeadlessSystem.
SystemServices& System();
void SetSystem(std::unique_ptr<SystemServices> services);

}  // namespace vt

#pragma once
// The desktop backend: an SDL2 window with an OpenGL 3.3 core context, or an OpenGL ES 3.0
// one when asked (through libepoxy),
// the GlRenderer installed as the engine's renderer, and the frame loop.
//
//   vt::Desktop desktop;
//   std::string error;
//   vt::DesktopOptions options;
//   options.stateDir = folders.state;
//   if (!desktop.Open(options, error)) return 1;  // the user has been told why
//   desktop.onBackground = [](bool away) { /* mute or unmute, checkpoint the store */ };
//   vt::Engine::Get().LoadScene("boot");
//   desktop.Run();
//   desktop.Close();
//
// Open also switches the engine to real frame times and installs DesktopSystem as the
// system services, so that opening a URL uses the system's browser and Quit ends Run.
// Input: the left mouse button and the first finger down are the touch (in drawable pixels,
// top-left origin), each press and release once; Escape is Key::Back, Space is Key::Space; F11 and Alt+Enter toggle fullscreen.
// The arrow keys and Tab are sent as such. Game controllers, plugged in before or while
// the game runs: A is Key::Enter (presses the focused button, fires in the duel), B is
// Key::Back, the d-pad and the left stick are the arrow keys (the stick once per push).
// Minimised or without focus, game time pauses, onBackground(true) is called and the
// loop sleeps on events until the window comes back.
#include <functional>
#include <map>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/desktop/game_pads.h"
#include "platform/services/system.h"

struct SDL_Window;

namespace vt {

class GlRenderer;

struct DesktopOptions {
  int width = 540, height = 960;  // window points; a remembered size wins
  std::string title = "Vortank";
  std::string stateDir;           // where window.json keeps the size and fullscreen; "" for none
  bool fullscreen = false;
  // An OpenGL ES 3.0 context (the phones' API) instead of OpenGL 3.3 core; the renderer
  // is the same, with its shaders in their ES 3.00 form.
  bool gles = false;
  std::string iconPath;           // a PNG for the title bar and task switcher; "" for none
};

// The remembered window size and fullscreen flag from window.json in `stateDir`; the
// defaults when there is none or it cannot be used (one log line says why).
struct WindowState {
  int width = 540, height = 960;
  bool fullscreen = false;
};
WindowState LoadWindowState(const std::string& stateDir, WindowState defaults);

class Desktop {
 public:
  Desktop();
  ~Desktop();  // closes
  Desktop(const Desktop&) = delete;
  Desktop& operator=(const Desktop&) = delete;

  // A start that cannot succeed says what is missing on stderr, in the log and in a
  // message box, and returns false with `error` set.
  bool Open(const DesktopOptions& options, std::string& error);
  // Frames until the window is closed, DesktopSystem::Quit is called or keepGoing (asked
  // before each frame) says false.
  void Run(std::function<bool()> keepGoing = {});
  void Close();

  // One frame without the loop: events, Engine::Frame(realDelta), swap. False once the
  // window has been asked to close.
  bool Step(double realDelta);

  void SetFullscreen(bool on);
  bool fullscreen() const { return fullscreen_; }
  bool vsync() const { return vsync_; }
  SDL_Window* window() const { return window_; }
  GlRenderer* renderer() const { return renderer_.get(); }

  // Called with true when the window is minimised or loses focus, false when it is back.
  std::function<void(bool away)> onBackground;
  // Called once, right after the window is shown with its first frame.
  std::function<void()> onShown;
  // Called after each frame of Run with the seconds it took: events, the engine's frame,
  // rendering and the swap, not the wait for the next frame.
  std::function<void(double seconds)> onFrameTime;

 private:
  bool PumpEvents();
  void SetBackground(bool away);
  void UpdateScreenSize();
  void SaveWindowState() const;
  void Fail(const std::string& what, std::string& error);

  struct Finger {
    int64_t touch = 0, finger = 0;
    float x = 0, y = 0;  // where it was last, in drawable pixels
  };
  std::optional<Finger> finger_;  // the finger that is the pointer, while it is down
  GamePads pads_;

  DesktopOptions options_;
  SDL_Window* window_ = nullptr;
  void* context_ = nullptr;
  std::unique_ptr<GlRenderer> renderer_;
  bool fullscreen_ = false, vsync_ = false, background_ = false, closing_ = false;
  bool shown_ = false;
  bool sdlStarted_ = false, slept_ = false;
  int windowedW_ = 540, windowedH_ = 960;
};

// Opens URLs with SDL_OpenURL; Quit ends Desktop::Run after the current frame.
// Empty when the X display named by DISPLAY answers, or when it is not the one in use (a
// Wayland session, a video driver asked for by name); else why not. SDL would otherwise go
// on with an off-screen window that nobody sees. When the display answers, SDL's video
// subsystem is left started for the window.
std::string X11DisplayProblem();

class DesktopSystem : public SystemServices {
 public:
  void OpenUrl(const std::string& url) override;
  void Quit() override;
  static bool QuitRequested();
  static void ClearQuit();
};

}  // namespace vt

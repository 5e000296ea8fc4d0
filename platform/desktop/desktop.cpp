#include "platform/desktop/desktop.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <cstdlib>
#include <atomic>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "platform/engine/engine.h"
#include "platform/engine/files.h"
#include "platform/engine/input.h"
#include "platform/engine/log.h"
#include "platform/engine/start_marks.h"
#include "platform/engine/ui.h"
#include "platform/render/renderer.h"

namespace vt {

namespace {

std::atomic<bool> gQuit{false};

constexpr double kFrameCap = 1.0 / 60.0;

std::string StatePath(const std::string& dir) {
  return (std::filesystem::path(dir) / "window.json").string();
}

}  // namespace

// A missing key takes its default alone, but malformed JSON or a value of the wrong type throws
// and discards the whole file. Saved sizes are clamped, so a width of 100 becomes 180; the
// defaults themselves are returned as given.
WindowState LoadWindowState(const std::string& stateDir, WindowState defaults) {
  if (stateDir.empty()) return defaults;
  const std::string path = StatePath(stateDir);
  std::string text;
  if (!ReadRegularFile(path, text, "desktop", "the default window")) return defaults;
  try {
    const auto j = nlohmann::json::parse(text);
    WindowState s;
    s.width = std::clamp(j.value("width", defaults.width), 180, 8192);
    s.height = std::clamp(j.value("height", defaults.height), 320, 8192);
    s.fullscreen = j.value("fullscreen", defaults.fullscreen);
    return s;
  } catch (const std::exception& e) {
    Logf("desktop: {} is malformed ({}); using the default window", path, e.what());
    return defaults;
  }
}

void DesktopSystem::OpenUrl(const std::string& url) {
  if (SDL_OpenURL(url.c_str()) != 0) Logf("system: cannot open {}: {}", url, SDL_GetError());
}
void DesktopSystem::Quit() { gQuit = true; }
bool DesktopSystem::QuitRequested() { return gQuit; }
void DesktopSystem::ClearQuit() { gQuit = false; }

Desktop::Desktop() = default;
Desktop::~Desktop() { Close(); }

std::string X11DisplayProblem() {
  auto set = [](const char* var) {
    const char* v = std::getenv(var);
    return v && *v;
  };
  if (!set("DISPLAY") || set("WAYLAND_DISPLAY") || set("SDL_VIDEODRIVER")) return "";
  // Only the X11 driver: another one would find its own way to an invisible window. On
  // success the video subsystem stays up, so the window does not set it up a second time.
  SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
  const bool up = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
  SDL_ResetHint(SDL_HINT_VIDEODRIVER);
  if (up) return "";
  return fmt::format("cannot reach the display DISPLAY={} ({})", std::getenv("DISPLAY"), SDL_GetError());
}

// Callers build the text from SDL_GetError before coming here, as later SDL calls may replace it.
// The box uses window_ as its parent, or none while it is null, so Close has to come last.
void Desktop::Fail(const std::string& what, std::string& error) {
  error = what;
  std::string message = "Vortank cannot start: " + what + ".";
  if (!options_.stateDir.empty()) message += "\nThe log is in " + options_.stateDir + ".";
  Warn("desktop: " + message);
  SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, options_.title.c_str(), message.c_str(), window_);
  Close();
}

bool Desktop::Open(const DesktopOptions& options, std::string& error) {
  options_ = options;
  windowedW_ = options.width;
  windowedH_ = options.height;
  const WindowState state = LoadWindowState(options.stateDir, {windowedW_, windowedH_, options.fullscreen});
  windowedW_ = state.width;
  windowedH_ = state.height;
  bool fullscreen = state.fullscreen;

  // Each device reports once: no touches made up from the mouse (a phone's default).
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    Fail(std::string("no display is available (") + SDL_GetError() + ")", error);
    return false;
  }
  sdlStarted_ = true;
  start_marks::Mark("video");
  // Without controllers the game plays on: they are a way in, not a requirement.
  pads_.Start();
  // A remembered or default size taller than the screen shrinks, keeping its shape.
  SDL_Rect usable;
  if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.h > 0 && windowedH_ > usable.h * 0.92) {
    const double k = usable.h * 0.92 / windowedH_;
    windowedW_ = static_cast<int>(windowedW_ * k);
    windowedH_ = static_cast<int>(windowedH_ * k);
  }

  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, options.gles ? 0 : 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, options.gles ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  // The renderer draws into its own multisampled target; the window needs colour only.
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
  SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 0);
  window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, windowedW_,
                             windowedH_,
                             // Shown with its first frame, not as an empty window before it.
                             SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN);
  if (!window_) {
    Fail(std::string("no OpenGL window can be made (") + SDL_GetError() + ")", error);
    return false;
  }
  start_marks::Mark("window");
  SDL_SetWindowMinimumSize(window_, 180, 320);
  if (!options.iconPath.empty()) {
    if (SDL_Surface* icon = IMG_Load(options.iconPath.c_str())) {
      SDL_SetWindowIcon(window_, icon);
      SDL_FreeSurface(icon);
    } else {
      Logf("desktop: cannot read the window icon {}: {}", options.iconPath, IMG_GetError());
    }
  }
  context_ = SDL_GL_CreateContext(window_);
  if (!context_) {
    Fail(std::string(options.gles ? "OpenGL ES 3.0" : "OpenGL 3.3 core") + " is not available (" + SDL_GetError() + ")",
         error);
    return false;
  }
  SDL_GL_MakeCurrent(window_, context_);
  vsync_ = SDL_GL_SetSwapInterval(1) == 0;
  start_marks::Mark("context");

  renderer_ = std::make_unique<GlRenderer>();
  std::string why;
  if (!renderer_->Init({}, why)) {
    Fail(why, error);
    return false;
  }
  renderer_->Install();
  start_marks::Mark("renderer");
  SetSystem(std::make_unique<DesktopSystem>());
  Engine::Get().SetFixedFrames(false);
  if (fullscreen) SetFullscreen(true);
  UpdateScreenSize();
  Logf("desktop: window {}x{}, drawable {}x{}, vsync {}", windowedW_, windowedH_, static_cast<int>(ScreenSize().x),
       static_cast<int>(ScreenSize().y), vsync_ ? "on" : "off");
  return true;
}

void Desktop::Close() {
  if (window_ && context_) SaveWindowState();
  if (renderer_) {
    renderer_->Uninstall();
    renderer_.reset();  // with its context still current
  }
  if (context_) SDL_GL_DeleteContext(context_);
  context_ = nullptr;
  if (window_) SDL_DestroyWindow(window_);
  window_ = nullptr;
  pads_.Stop();
  if (sdlStarted_) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
  sdlStarted_ = false;
  SetBackground(false);
}

void Desktop::SaveWindowState() const {
  if (options_.stateDir.empty()) return;
  // Saves the windowed size even in fullscreen, so the screen's size never replaces the one the
  // player chose.
  const nlohmann::json j{{"width", windowedW_}, {"height", windowedH_}, {"fullscreen", fullscreen_}};
  WriteFileReplacing(StatePath(options_.stateDir), j.dump(2) + "\n", "desktop");
}

void Desktop::SetFullscreen(bool on) {
  if (!window_) return;
  if (SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
    Logf("desktop: cannot switch fullscreen: {}", SDL_GetError());
    return;
  }
  // Set only once SDL has agreed, so a refused switch leaves the flag matching the window.
  fullscreen_ = on;
  UpdateScreenSize();
}

void Desktop::UpdateScreenSize() {
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(window_, &w, &h);
  // An empty drawable is ignored and the last usable screen size stays in force.
  if (w > 0 && h > 0) SetScreenSize({static_cast<float>(w), static_cast<float>(h)});
}

void Desktop::SetBackground(bool away) {
  // One change can arrive as several events, such as minimised and focus lost. Repeats stop here,
  // so the pause and the callback happen once per change.
  if (away == background_) return;
  background_ = away;
  // A finger still down when the window goes may never report its lift: it is let go
  // here, so the next touch is the pointer again.
  if (away && finger_) {
    TheInput().QueuePointerUp({finger_->x, finger_->y});
    finger_.reset();
  }
  Engine::Get().SetPaused(away);
  if (onBackground) onBackground(away);
}

bool Desktop::PumpEvents() {
  int ww = 1, wh = 1, dw = 1, dh = 1;
  SDL_GetWindowSize(window_, &ww, &wh);
  SDL_GL_GetDrawableSize(window_, &dw, &dh);
  // Mouse positions come in window points; the game works in drawable pixels.
  const glm::vec2 toPixels(static_cast<float>(dw) / static_cast<float>(std::max(ww, 1)),
                           static_cast<float>(dh) / static_cast<float>(std::max(wh, 1)));
  auto handle = [&](const SDL_Event& e) {
    Input& in = TheInput();
    switch (e.type) {
      case SDL_QUIT: closing_ = true; break;
      // SDL repeats every touch as mouse events (which == SDL_TOUCH_MOUSEID): the finger
      // events below already carry it, so those copies are dropped.
      case SDL_MOUSEBUTTONDOWN:
        if (e.button.button == SDL_BUTTON_LEFT && e.button.which != SDL_TOUCH_MOUSEID)
          in.QueuePointerDown(glm::vec2(static_cast<float>(e.button.x), static_cast<float>(e.button.y)) * toPixels);
        break;
      case SDL_MOUSEBUTTONUP:
        if (e.button.button == SDL_BUTTON_LEFT && e.button.which != SDL_TOUCH_MOUSEID)
          in.QueuePointerUp(glm::vec2(static_cast<float>(e.button.x), static_cast<float>(e.button.y)) * toPixels);
        break;
      case SDL_MOUSEMOTION:
        if (e.motion.which != SDL_TOUCH_MOUSEID)
          in.QueuePointerMove(glm::vec2(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)) * toPixels);
        break;
      // The first finger down is the pointer until it lifts; other fingers meanwhile are
      // ignored. Finger positions are shares of the window, so they map to drawable pixels.
      case SDL_FINGERDOWN:
      case SDL_FINGERUP:
      case SDL_FINGERMOTION: {
        const SDL_TouchFingerEvent& f = e.tfinger;
        if (f.touchId == SDL_MOUSE_TOUCHID) break;  // a mouse repeated as a touch
        const glm::vec2 at(f.x * static_cast<float>(dw), f.y * static_cast<float>(dh));
        const bool pointer = finger_ && finger_->touch == f.touchId && finger_->finger == f.fingerId;
        if (e.type == SDL_FINGERDOWN && !finger_) {
          finger_ = Finger{f.touchId, f.fingerId, at.x, at.y};
          in.QueuePointerDown(at);
        } else if (e.type == SDL_FINGERUP && pointer) {
          finger_.reset();
          in.QueuePointerUp(at);
        } else if (e.type == SDL_FINGERMOTION && pointer) {
          finger_->x = at.x, finger_->y = at.y;
          in.QueuePointerMove(at);
        }
        break;
      }
      case SDL_CONTROLLERDEVICEADDED:
      case SDL_CONTROLLERDEVICEREMOVED:
      case SDL_CONTROLLERBUTTONDOWN:
      case SDL_CONTROLLERAXISMOTION: pads_.Handle(e); break;
      case SDL_KEYDOWN: {
        if (e.key.repeat) break;
        const SDL_Keycode k = e.key.keysym.sym;
        const bool alt = (e.key.keysym.mod & KMOD_ALT) != 0;
        if (k == SDLK_ESCAPE) in.QueueKey(Key::Back);
        else if (k == SDLK_SPACE) in.QueueKey(Key::Space);
        else if (k == SDLK_F11) in.QueueKey(Key::F11), SetFullscreen(!fullscreen_);
        else if ((k == SDLK_RETURN || k == SDLK_KP_ENTER) && alt) SetFullscreen(!fullscreen_);
        else if (k == SDLK_RETURN || k == SDLK_KP_ENTER) in.QueueKey(Key::Enter);
        else if (k == SDLK_UP) in.QueueKey(Key::Up);
        else if (k == SDLK_DOWN) in.QueueKey(Key::Down);
        else if (k == SDLK_LEFT) in.QueueKey(Key::Left);
        else if (k == SDLK_RIGHT) in.QueueKey(Key::Right);
        else if (k == SDLK_TAB) in.QueueKey(Key::Tab);
        else in.QueueKey(Key::Other);
        break;
      }
      case SDL_WINDOWEVENT:
        switch (e.window.event) {
          case SDL_WINDOWEVENT_MINIMIZED:
          case SDL_WINDOWEVENT_HIDDEN:
          case SDL_WINDOWEVENT_FOCUS_LOST: SetBackground(true); break;
          case SDL_WINDOWEVENT_RESTORED:
          case SDL_WINDOWEVENT_SHOWN:
          case SDL_WINDOWEVENT_FOCUS_GAINED:
            if (!(SDL_GetWindowFlags(window_) & SDL_WINDOW_MINIMIZED)) SetBackground(false);
            break;
          case SDL_WINDOWEVENT_SIZE_CHANGED:
            if (!fullscreen_) windowedW_ = e.window.data1, windowedH_ = e.window.data2;
            break;
          default: break;
        }
        break;
      default: break;
    }
  };
  SDL_Event e;
  while (SDL_PollEvent(&e)) handle(e);
  // Away: sleep on events instead of drawing frames nobody sees. The wait wakes now and
  // then, because SDL turns SIGINT and SIGTERM into a quit event only when it pumps.
  while (background_ && !closing_ && !DesktopSystem::QuitRequested()) {
    slept_ = true;
    if (SDL_WaitEventTimeout(&e, 250)) handle(e);
    while (SDL_PollEvent(&e)) handle(e);
  }
  return !closing_;
}

bool Desktop::Step(double realDelta) {
  if (!window_) return false;
  if (!PumpEvents()) return false;
  UpdateScreenSize();
  Engine::Get().Frame(realDelta);
  if (!shown_) start_marks::Mark("drawn");
  if (!Engine::Get().scene()) {  // nothing was drawn: show the bars' colour, not garbage
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glClearColor(GlRenderer::kBarColor.r, GlRenderer::kBarColor.g, GlRenderer::kBarColor.b, 1);
    glClear(GL_COLOR_BUFFER_BIT);
  } else if (shown_ && Engine::Get().loadedInLastFrame()) {
    return !closing_;  // a scene has just loaded: the last picture stays up, the back buffer is stale
  }
  SDL_GL_SwapWindow(window_);
  if (!shown_) {
    SDL_ShowWindow(window_);
    shown_ = true;
    if (onShown) onShown();
  }
  return !closing_;
}

void Desktop::Run(std::function<bool()> keepGoing) {
  const double freq = static_cast<double>(SDL_GetPerformanceFrequency());
  auto now = [freq] { return static_cast<double>(SDL_GetPerformanceCounter()) / freq; };
  double last = now();
  // A granted swap interval that does not actually wait (some virtual displays) is found
  // by timing and then the sleep cap takes over.
  bool cap = !vsync_;
  int fastFrames = 0;
  while (window_ && !closing_ && !DesktopSystem::QuitRequested() && (!keepGoing || keepGoing())) {
    const double start = now();
    slept_ = false;
    // The delta runs from one frame's start to the next, so it includes the previous frame's
    // SDL_Delay.
    if (!Step(start - last)) break;
    last = slept_ ? now() : start;  // the time away is not game time
    const double spent = now() - start;
    if (onFrameTime) onFrameTime(spent);
    // A frame under 0.6 of 16.7 ms, about 10 ms, counts as fast. The count runs over the whole
    // loop, not in a row; the 31st fast frame turns the cap on, and it stays on until Run ends.
    if (!cap && spent < kFrameCap * 0.6 && ++fastFrames > 30) cap = true;
    // A frame that took 6 ms leaves 10.67 ms, which is cut to a delay of 10 whole milliseconds.
    if (cap && spent < kFrameCap) SDL_Delay(static_cast<Uint32>((kFrameCap - spent) * 1000.0));
  }
  // The flag is process-wide and outlives this loop; left set, it would end a later Run before its
  // first frame.
  DesktopSystem::ClearQuit();
}

}  // namespace vt

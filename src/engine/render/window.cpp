/*
 * Opens an SDL window with an OpenGL or OpenGL ES context, checks what the driver gave, and takes
 * it all down again. Each handle is stored in the object as soon as it exists, so an early return
 * lets the destructor undo just the steps that succeeded. The other methods use the window handle
 * without testing it, which holds because `open` hands out a window only after every step has
 * passed.
 */
#include "engine/render/window.h"

#include <SDL.h>

#include "engine/render/gl_api.h"

namespace engine {

namespace {

constexpr float kDefaultDpi = 96;

// SDL returns an empty text when it has recorded no error, and the messages would then end in
// empty brackets.
std::string sdlError() {
  const char* e = SDL_GetError();
  return e && *e ? e : "no reason given";
}

}  // namespace

std::unique_ptr<Window> Window::open(const Config& config, std::string& error) {
  std::unique_ptr<Window> w(new Window());
  // The game handles Ctrl+C itself.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // On X11 an ES context comes through EGL only with this hint, which SDL reads as video starts.
  SDL_SetHint(SDL_HINT_OPENGL_ES_DRIVER, config.gles ? "1" : "0");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    error = "cannot start SDL's video (" + sdlError() +
            "); a window needs a display: run under X or Wayland, or with xvfb-run, or set "
            "SDL_VIDEODRIVER=offscreen";
    return nullptr;
  }
  w->videoStarted_ = true;
  const int wantMinor = config.gles ? 0 : 3;
  // SDL uses these values when it creates the window and the context, so they have to be set
  // before both.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, wantMinor);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK,
                      config.gles ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);

  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (config.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  w->window_ = SDL_CreateWindow(config.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, config.width,
                                config.height, flags);
  if (!w->window_) {
    error = std::string("cannot open an OpenGL window with the \"") + SDL_GetCurrentVideoDriver() +
            "\" video driver (" + sdlError() + ")";
    return nullptr;
  }
  w->fullscreen_ = config.fullscreen;
  const std::string wanted = config.gles ? "OpenGL ES 3.0" : "OpenGL 3.3 core";
  w->context_ = SDL_GL_CreateContext(w->window_);
  if (!w->context_) {
    error = "cannot make an " + wanted + " context (" + sdlError() + ")";
    return nullptr;
  }
  // Looking up GL functions needs a current context, which SDL_GL_CreateContext has just made. The
  // version and renderer queries below need the loaded functions.
  if (!gl::load([](const char* name) { return SDL_GL_GetProcAddress(name); }, error)) return nullptr;
  const gl::Version v = gl::contextVersion();
  const auto* renderer = reinterpret_cast<const char*>(gl::GetString(GL_RENDERER));
  w->gles_ = gl::isEs();
  w->description_ = std::string(w->gles_ ? "ES " : "") + std::to_string(v.major) + "." + std::to_string(v.minor) +
                    " (" + (renderer ? renderer : "?") + ")";
  // The attributes are a request, so the result is compared with it. For a 3.3 core request, 4.5
  // passes and 3.2 does not; an ES context fails it whatever its version.
  if (w->gles_ != config.gles || !v.atLeast(3, wantMinor)) {
    error = wanted + " or newer is needed; the driver offers " + w->description_;
    return nullptr;
  }
  // The swap interval belongs to the current context, so this waits until there is one. The result
  // is ignored: a driver that refuses vsync still gets a window.
  w->setVsync(config.vsync);
  return w;
}

bool Window::setVsync(bool on) {
  // The result says whether the request was met. A refused request to wait falls through to
  // interval 0 and returns false, with `vsync_` false as well.
  if (on && SDL_GL_SetSwapInterval(1) == 0) {
    vsync_ = true;
    return true;
  }
  SDL_GL_SetSwapInterval(0);
  vsync_ = false;
  return !on;
}

Window::~Window() {
  // The context goes before the window it draws to, and both before the video subsystem. The flag
  // pairs the quit with a start that succeeded.
  if (context_) SDL_GL_DeleteContext(context_);
  if (window_) SDL_DestroyWindow(window_);
  if (videoStarted_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void Window::swap() { SDL_GL_SwapWindow(window_); }

void Window::setFullscreen(bool on) {
  // The flag changes only when SDL reports success, so after a failure it still tells the mode in
  // force.
  if (SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) == 0) fullscreen_ = on;
}

int Window::drawableWidth() const {
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(window_, &w, &h);
  return w;
}

int Window::drawableHeight() const {
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(window_, &w, &h);
  return h;
}

float Window::dpi() const {
  float d = 0;
  const int display = SDL_GetWindowDisplayIndex(window_);
  // The value read is the diagonal DPI. Writing the test as !(d > 0) sends zero, negative and NaN
  // readings to the default too.
  if (display < 0 || SDL_GetDisplayDPI(display, &d, nullptr, nullptr) != 0 || !(d > 0)) return kDefaultDpi;
  return d;
}

}  // namespace engine

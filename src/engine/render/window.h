#pragma once
// The game's window on SDL2 with an OpenGL 3.3 core context, or with `gles` an OpenGL ES 3.0
// context (SDL's ES profile, as a phone has), whose functions are loaded once it opens.

#include <memory>
#include <string>

struct SDL_Window;

namespace engine {

class Window {
 public:
  struct Config {
    std::string title = "Torquetown";
    int width = 1280;
    int height = 720;
    bool fullscreen = false;
    bool vsync = true;
    bool gles = false;
  };

  // Starts SDL's video, opens the window and its context; null and a message saying what was
  // missing when any of that fails.
  static std::unique_ptr<Window> open(const Config& config, std::string& error);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  SDL_Window* sdl() const { return window_; }
  // Shows the frame just drawn.
  void swap();
  bool fullscreen() const { return fullscreen_; }
  // Fills the desktop (without a mode change) or goes back to a window.
  void setFullscreen(bool on);
  // Whether swaps wait for the display (the driver may refuse).
  bool vsync() const { return vsync_; }
  // Asks for swaps that wait for the display, or not; false when the driver refuses.
  bool setVsync(bool on);
  bool gles() const { return gles_; }

  // The size of what is drawn, in pixels (larger than the window's size on high-DPI screens).
  int drawableWidth() const;
  int drawableHeight() const;
  // Dots per inch of the display the window is on (96 when the system does not say).
  float dpi() const;
  // "4.5 (llvmpipe ...)", "ES 3.2 (llvmpipe ...)" and the like, for the log.
  const std::string& description() const { return description_; }

 private:
  Window() = default;

  SDL_Window* window_ = nullptr;
  void* context_ = nullptr;
  bool videoStarted_ = false;
  bool fullscreen_ = false;
  bool vsync_ = false;
  bool gles_ = false;
  std::string description_;
};

}  // namespace engine

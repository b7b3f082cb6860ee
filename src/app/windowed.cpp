#include "app/windowed.h"

#include <SDL.h>

#include <algorithm>
#include <memory>
#include <ostream>
#include <vector>

#include "app/ad_script_commands.h"
#include "app/script_driver.h"
#include "app/stop_signals.h"
#include "engine/core/engine.h"
#include "engine/core/format.h"
#include "engine/input/sdl_input.h"
#include "engine/render/render_stats.h"
#include "engine/render/renderer.h"
#include "engine/render/screenshot.h"
#include "engine/render/window.h"

namespace app {

namespace {

constexpr float kMaxFrameTime = 0.1f;
constexpr float kScriptFrameTime = 1.0f / 60.0f;
// When vsync is wanted and the driver refuses it, the loop paces itself as vsync would; some
// drivers accept vsync and do not wait (off-screen buffers), so even then a frame takes a little
// while. Without vsync and without a cap the loop runs as fast as it can.
constexpr double kPacedFrameSeconds = 1.0 / 60.0;
constexpr double kShortestFrameSeconds = 1.0 / 240.0;

// The shortest a frame may be under the player's picture options and what the driver gave.
double shortestFrame(const engine::GraphicsOptions& g, const engine::Window& window) {
  if (g.frameRateCap > 0) return 1.0 / g.frameRateCap;
  if (window.vsync()) return kShortestFrameSeconds;
  return g.vsync ? kPacedFrameSeconds : 0.0;
}

class Clock {
 public:
  Clock() : frequency_(static_cast<double>(SDL_GetPerformanceFrequency())), last_(SDL_GetPerformanceCounter()) {}
  // Seconds since the last call.
  double lap() {
    const Uint64 now = SDL_GetPerformanceCounter();
    const double dt = static_cast<double>(now - last_) / frequency_;
    last_ = now;
    return dt;
  }
  double sinceLap() const { return static_cast<double>(SDL_GetPerformanceCounter() - last_) / frequency_; }

 private:
  double frequency_;
  Uint64 last_;
};

// Everything that lives as long as the window, torn down in the order SDL needs.
struct Session {
  std::unique_ptr<engine::Window> window;
  engine::Renderer* renderer = nullptr;
  std::unique_ptr<engine::SdlInput> input;
  bool controllers = false;

  ~Session() {
    if (renderer) renderer->shutdown();
    input.reset();
    if (controllers) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    window.reset();
    SDL_Quit();
  }
};

}  // namespace

int runWindowedLoop(engine::Engine& engine, const Options& options, std::ostream& out, std::ostream& err) {
  std::string error;
  std::unique_ptr<ScriptDriver> driver;
  if (!options.script.empty()) {
    driver = std::make_unique<ScriptDriver>(engine, out);
    addAdScriptCommands(*driver, engine);
    driver->setFrameTime(kScriptFrameTime);
    if (!driver->loadFile(options.script, error)) {
      err << "error: " << error << "\n";
      return 2;
    }
  }

  StopSignals signals;
  Session s;
  engine::GraphicsOptions& graphics = engine.device().graphics();
  engine::Window::Config config;
  config.width = options.width;
  config.height = options.height;
  // --fullscreen holds for this run only; the stored choice stays as it was.
  config.fullscreen = options.fullscreen || graphics.fullscreen;
  config.vsync = graphics.vsync;
  config.gles = options.gles;
  s.window = engine::Window::open(config, error);
  if (!s.window) {
    err << "error: no game window: " << error << "\n";
    return 1;
  }
  auto renderer = engine::Renderer::create(engine, error);
  if (!renderer) {
    err << "error: the renderer cannot start: " << error << "\n";
    return 1;
  }
  s.renderer = &engine.addSystem(std::move(renderer));
  // The counts of each frame, for scripts and the F3 overlay, in every scene.
  engine::Object* stats = engine.createObject("RenderStats");
  stats->addComponent<engine::RenderStats>();
  engine.keepAcrossLoads(stats);
  engine.log().info("Window: OpenGL " + s.window->description() + (s.window->vsync() ? ", vsync" : ", no vsync"));
  s.controllers = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
  s.input = std::make_unique<engine::SdlInput>(engine.input());

  engine::Window& window = *s.window;
  bool fullscreenAsked = graphics.fullscreen, vsyncAsked = graphics.vsync;
  auto syncScreen = [&] {
    const int w = window.drawableWidth(), h = window.drawableHeight();
    // A minimised window has no size; keep the last one so the UI keeps its layout.
    if (w > 0 && h > 0) engine.device().setScreen(w, h, window.dpi());
    s.input->syncWindowSize(window.sdl());
  };
  syncScreen();

  int scriptFrames = 0;
  bool scriptDone = false;

  std::vector<Screenshot> shots = options.screenshots;
  std::stable_sort(shots.begin(), shots.end(), [](const Screenshot& a, const Screenshot& b) { return a.at < b.at; });
  size_t nextShot = 0;
  std::vector<uint8_t> pixels;

  Clock clock;
  for (;;) {
    bool closed = false;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
      if (e.type == SDL_QUIT) closed = true;
      if (e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_F11 && !e.key.repeat) {
        window.setFullscreen(!window.fullscreen());
        graphics.fullscreen = fullscreenAsked = window.fullscreen();
      }
      if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) syncScreen();
      s.input->handle(e);
    }
    if (closed || stopSignalled()) return 0;
    // The options screen changes these at any time.
    if (graphics.fullscreen != fullscreenAsked) {
      fullscreenAsked = graphics.fullscreen;
      window.setFullscreen(fullscreenAsked);
    }
    if (graphics.vsync != vsyncAsked) {
      vsyncAsked = graphics.vsync;
      window.setVsync(vsyncAsked);
    }
    s.input->refreshBindings();

    if (driver && !scriptDone && scriptFrames == 0) {
      const auto status = driver->next();
      if (status == ScriptDriver::Status::Failed) {
        err << "script failed: " << driver->failure() << "\n";
        return 1;
      }
      if (status == ScriptDriver::Status::Finished) {
        scriptDone = true;
        if (nextShot >= shots.size()) return 0;
      } else {
        scriptFrames = driver->framesWanted();
      }
    }

    const double real = clock.lap();
    engine.frame(driver ? kScriptFrameTime : static_cast<float>(std::min(real, static_cast<double>(kMaxFrameTime))));
    if (scriptFrames > 0) {
      driver->afterFrame();
      --scriptFrames;
    }

    const engine::Time& time = engine.time();
    while (nextShot < shots.size() && (time.gameTimeExact() + 1e-9 >= shots[nextShot].at ||
                                       (time.timeScale() <= 0 && time.realTime() >= shots[nextShot].at))) {
      const int w = engine.device().screenWidth(), h = engine.device().screenHeight();
      engine::readFrame(w, h, pixels);
      if (!engine::writePng(shots[nextShot].file, w, h, pixels, error)) {
        err << "error: the screenshot was not saved: " << error << "\n";
        return 1;
      }
      out << "screenshot " << shots[nextShot].file << " at " << engine::formatFixed(time.gameTime(), 2) << " s\n";
      ++nextShot;
    }
    window.swap();

    if (engine.quitRequested()) {
      if (driver) out << "the game quit at " << engine::formatFixed(time.gameTime(), 2) << " s\n";
      return 0;
    }
    if (!shots.empty() && nextShot >= shots.size()) return 0;
    const double left = shortestFrame(graphics, window) - clock.sinceLap();
    if (left > 0.001) SDL_Delay(static_cast<Uint32>(left * 1000));
  }
}

}  // namespace app

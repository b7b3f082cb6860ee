// Frame time of a scene: headless (where drawing costs nothing: the scene's mesh renderers are
// measured on and switched off in alternating blocks, and the two medians compared), or in a real window with the
// OpenGL renderer (run it under Xvfb for llvmpipe figures).
//
//   frame_bench [--window] [--scene GamePlay] [--frames 600] [--width 1280 --height 720] [--json]

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/runner.h"
#include "engine/core/engine.h"
#include "engine/core/progress_store.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/renderer.h"
#include "engine/render/window.h"
#include "traffic_setup.h"

namespace {

struct Figures {
  double median = 0, p90 = 0;
};

Figures summarise(std::vector<double> us) {
  std::sort(us.begin(), us.end());
  if (us.empty()) return {};
  return {us[us.size() / 2], us[us.size() * 9 / 10]};
}

std::vector<double> measure(engine::Engine& e, int frames, engine::Window* window) {
  using clock = std::chrono::steady_clock;
  std::vector<double> out;
  out.reserve(static_cast<size_t>(frames));
  for (int i = 0; i < frames; ++i) {
    if (window) {
      SDL_Event ev;
      while (SDL_PollEvent(&ev)) {
      }
    }
    const auto t0 = clock::now();
    e.frame(1.0f / 60.0f);
    if (window) window->swap();
    out.push_back(std::chrono::duration<double, std::micro>(clock::now() - t0).count());
  }
  return out;
}

std::unique_ptr<engine::Engine> makeEngineFor(bool headless, int w, int h) {
  auto e = app::makeEngine(TT_DEFAULT_ASSET_DIR, headless);
  e->setStore(engine::ProgressStore::inMemory(e->log()));
  e->settings().load(e->assetDir() / "settings.json", {}, e->log());
  e->device().setScreen(w, h, 96);
  return e;
}

}  // namespace

int main(int argc, char** argv) {
  bool window = false, json = false;
  std::string scene = "GamePlay";
  int frames = 600, width = 1280, height = 720;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--window") window = true;
    else if (a == "--json") json = true;
    else if (a == "--scene" && i + 1 < argc) scene = argv[++i];
    else if (a == "--frames" && i + 1 < argc) frames = std::max(10, std::atoi(argv[++i]));
    else if (a == "--width" && i + 1 < argc) width = std::atoi(argv[++i]);
    else if (a == "--height" && i + 1 < argc) height = std::atoi(argv[++i]);
    else {
      std::fprintf(stderr,
                   "usage: frame_bench [--window] [--scene NAME] [--frames N] [--width W --height H] [--json]\n");
      return 2;
    }
  }

  auto e = makeEngineFor(!window, width, height);
  std::unique_ptr<engine::Window> win;
  if (window) {
    std::string error;
    engine::Window::Config cfg;
    cfg.width = width;
    cfg.height = height;
    cfg.vsync = false;  // measure the frame's work, not the display's refresh
    win = engine::Window::open(cfg, error);
    if (!win) {
      std::fprintf(stderr, "no window: %s\n", error.c_str());
      return 1;
    }
    auto renderer = engine::Renderer::create(*e, error);
    if (!renderer) {
      std::fprintf(stderr, "no renderer: %s\n", error.c_str());
      return 1;
    }
    e->addSystem(std::move(renderer));
    e->device().setScreen(win->drawableWidth(), win->drawableHeight(), win->dpi());
  }
  if (!e->loadSceneNow(scene)) return 1;
  measure(*e, 120, win.get());  // warm up: starts, first uploads, the bike settling
  Figures on, off;
  if (window) {
    on = summarise(measure(*e, frames, win.get()));
  } else {
    // The same ride with every mesh renderer on and switched off, in alternating blocks so that
    // the machine's drift falls on both alike: the difference is what drawing costs headless.
    // Traffic cars come and go while it runs: hold the renderers by references that notice.
    std::vector<engine::Ref<engine::MeshRenderer>> renderers;
    for (auto* r : e->findAllComponents<engine::MeshRenderer>()) renderers.emplace_back(r);
    std::vector<double> withMeshes, without;
    constexpr int kBlock = 50;
    for (int done = 0; done < frames; done += kBlock) {
      const std::vector<double> a = measure(*e, kBlock, nullptr);
      withMeshes.insert(withMeshes.end(), a.begin(), a.end());
      for (auto& r : renderers)
        if (r) r->setEnabled(false);
      const std::vector<double> b = measure(*e, kBlock, nullptr);
      without.insert(without.end(), b.begin(), b.end());
      for (auto& r : renderers)
        if (r) r->setEnabled(true);
    }
    on = summarise(withMeshes);
    off = summarise(without);
  }
  // The headless ride with 40 traffic cars on the roads round the bike.
  double trafficUs = 0, realtimeX = 0;
  int trafficCars = 0;
  if (!window && scene == "GamePlay") {
    auto t = makeEngineFor(true, width, height);
    if (!t->loadSceneNow(scene)) return 1;
    trafficCars = bench_traffic::placeCars(*t, 40);
    measure(*t, 180, nullptr);
    trafficUs = summarise(measure(*t, frames, nullptr)).median;
    realtimeX = trafficUs > 0 ? 1e6 / 60.0 / trafficUs : 0;
  }
  if (window) e->system<engine::Renderer>()->shutdown();

  if (json) {
    if (window)
      std::printf(
          "{\"scene\": \"%s\", \"mode\": \"window\", \"width\": %d, \"height\": %d, \"frame_us_median\": %.1f, "
          "\"frame_us_p90\": %.1f}\n",
          scene.c_str(), width, height, on.median, on.p90);
    else
      std::printf(
          "{\"scene\": \"%s\", \"mode\": \"headless\", \"frame_us_median\": %.1f, \"frame_us_p90\": %.1f, "
          "\"frame_us_median_no_meshes\": %.1f, \"render_cost_us\": %.1f, \"traffic_cars\": %d, "
          "\"traffic_frame_us\": %.1f, \"traffic_realtime_x\": %.1f}\n",
          scene.c_str(), on.median, on.p90, off.median, on.median - off.median, trafficCars, trafficUs, realtimeX);
    return 0;
  }
  std::printf("scene %s, %d frames of 1/60 s\n", scene.c_str(), frames);
  if (window) {
    std::printf("  window %dx%d: median %.2f ms, 90th percentile %.2f ms per frame\n", width, height, on.median / 1000,
                on.p90 / 1000);
  } else {
    std::printf("  headless: median %.1f us (90th percentile %.1f us) per frame\n", on.median, on.p90);
    std::printf("  headless, mesh renderers off: median %.1f us; drawing costs %.1f us headless\n", off.median,
                on.median - off.median);
    if (trafficCars)
      std::printf("  headless with %d traffic cars: median %.1f us per frame, %.1f times faster than real time\n",
                  trafficCars, trafficUs, realtimeX);
  }
  return 0;
}

// Frame time of the game's scenes: headless (where drawing costs nothing: the scene's mesh
// renderers are measured on and switched off in alternating blocks, and the two medians
// compared), or in a real window with the OpenGL renderer (run it under Xvfb for llvmpipe
// figures). In a window it measures the ride with traffic and the main menu in one run, with the
// draw calls and triangles of each frame, and the ride's frame time over the menu's.
//
//   frame_bench [--window [--gles]] [--scene NAME] [--cars 40] [--frames 600] [--width 1280 --height 720]
//               [--no-culling] [--no-batching] [--no-instancing] [--no-shadows] [--shadow-map] [--without PATH]...
//               [--screenshots PREFIX] [--json]
//
// `--screenshots PREFIX` saves the frame after each measured scene as PREFIX-ride.png and
// PREFIX-menu.png. `--without PATH` switches that object off once its scene has started (the HUD: "Canvas", the bikes:
// "Bikes"), to see what it costs. Frame times are wall-clock times of a whole frame, the swap
// included; the processor time adds up every thread (llvmpipe draws on all cores).
//
// Traffic: the ride gets `--cars` of its traffic spawner's cars, driving the road paths nearest
// the bike (see traffic_setup.h); a ride without a spawner runs without traffic, and the report
// says so.

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/runner.h"
#include "engine/core/engine.h"
#include "engine/core/progress_store.h"
#include "engine/render/gl_api.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/renderer.h"
#include "engine/render/screenshot.h"
#include "engine/render/window.h"
#include "traffic_setup.h"

namespace {

struct Figures {
  double median = 0, p90 = 0;
};

template <class T>
Figures summarise(std::vector<T> v) {
  std::sort(v.begin(), v.end());
  if (v.empty()) return {};
  return {static_cast<double>(v[v.size() / 2]), static_cast<double>(v[v.size() * 9 / 10])};
}

double processCpuUs() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
}

struct Run {
  std::vector<double> us, swapUs, cpuUs;
  std::vector<int> drawCalls, worldDrawCalls, uiDrawCalls, triangles, drawn, culled, merged, shadows;
};

void measure(engine::Engine& e, int frames, engine::Window* window, Run& run) {
  using clock = std::chrono::steady_clock;
  const engine::Renderer* renderer = e.system<engine::Renderer>();
  for (int i = 0; i < frames; ++i) {
    if (window) {
      SDL_Event ev;
      while (SDL_PollEvent(&ev)) {
      }
    }
    const auto t0 = clock::now();
    const double cpu0 = processCpuUs();
    e.frame(1.0f / 60.0f);
    // The picture is finished here; what the swap takes after it is showing it.
    if (window) engine::gl::Finish();
    const auto t1 = clock::now();
    if (window) window->swap();
    const auto t2 = clock::now();
    run.us.push_back(std::chrono::duration<double, std::micro>(t2 - t0).count());
    run.swapUs.push_back(std::chrono::duration<double, std::micro>(t2 - t1).count());
    run.cpuUs.push_back(processCpuUs() - cpu0);
    if (renderer) {
      const auto& s = renderer->stats();
      run.drawCalls.push_back(s.drawCalls());
      run.worldDrawCalls.push_back(s.worldDrawCalls);
      run.uiDrawCalls.push_back(s.uiDrawCalls);
      run.triangles.push_back(s.triangles);
      run.drawn.push_back(s.objectsDrawn);
      run.culled.push_back(s.objectsCulled);
      run.merged.push_back(s.mergedObjects);
      run.shadows.push_back(s.shadows);
    }
  }
}

std::unique_ptr<engine::Engine> makeEngineFor(bool headless, int w, int h) {
  auto e = app::makeEngine(TT_DEFAULT_ASSET_DIR, headless);
  e->setStore(engine::ProgressStore::inMemory(e->log()));
  e->settings().load(e->assetDir() / "settings.json", {}, e->log());
  e->device().setScreen(w, h, 96);
  // A returning player: the menu shows itself, not the first launch's age question.
  e->store().setInt("AgedSaved", 1);
  return e;
}

// The ride's own traffic: `wanted` of the spawner's cars, each on one of the road paths nearest
// the bike and driving it, with the spawner held still so that the count stays put.
int addTraffic(engine::Engine& e, int wanted) { return bench_traffic::placeCars(e, wanted); }

struct SceneFigures {
  std::string scene;
  int cars = 0;
  Figures frame, swap, cpu, drawCalls, worldDrawCalls, uiDrawCalls, triangles, drawn, culled, merged, shadows;
};

bool runScene(engine::Engine& e, const std::string& scene, int frames, int cars,
              const std::vector<std::string>& without, engine::Window* window, const std::string& picture,
              SceneFigures& out) {
  if (!e.loadSceneNow(scene)) return false;
  out.scene = scene;
  Run warm;
  measure(e, 2, window, warm);  // the scene's first starts
  if (cars >= 0) out.cars = addTraffic(e, cars);
  for (const std::string& path : without)
    if (engine::Object* o = e.find(path)) o->setActive(false);
  measure(e, 120, window, warm);  // warm up: starts, first uploads, the bike and the cars settling
  Run run;
  measure(e, frames, window, run);
  if (window && !picture.empty()) {
    // The next frame as it is drawn, before it is shown.
    e.frame(1.0f / 60.0f);
    std::vector<uint8_t> rgb;
    const int w = e.device().screenWidth(), h = e.device().screenHeight();
    engine::readFrame(w, h, rgb);
    window->swap();
    std::string error;
    if (!engine::writePng(picture, w, h, rgb, error)) std::fprintf(stderr, "frame_bench: %s\n", error.c_str());
  }
  out.frame = summarise(run.us);
  out.swap = summarise(run.swapUs);
  out.cpu = summarise(run.cpuUs);
  out.drawCalls = summarise(run.drawCalls);
  out.worldDrawCalls = summarise(run.worldDrawCalls);
  out.uiDrawCalls = summarise(run.uiDrawCalls);
  out.triangles = summarise(run.triangles);
  out.drawn = summarise(run.drawn);
  out.culled = summarise(run.culled);
  out.merged = summarise(run.merged);
  out.shadows = summarise(run.shadows);
  return true;
}

void printScene(const char* label, const SceneFigures& f) {
  std::printf(
      "  %s (%s%s): median %.2f ms, 90th percentile %.2f ms per frame (of which showing it %.2f ms); processor "
      "time %.2f ms per frame over all threads\n",
      label, f.scene.c_str(), f.cars > 0 ? (", " + std::to_string(f.cars) + " cars").c_str() : "",
      f.frame.median / 1000, f.frame.p90 / 1000, f.swap.median / 1000, f.cpu.median / 1000);
  std::printf(
      "    draw calls %.0f (world %.0f, UI %.0f), triangles %.0f; objects drawn %.0f (merged %.0f), culled %.0f; "
      "shadows %.0f (medians)\n",
      f.drawCalls.median, f.worldDrawCalls.median, f.uiDrawCalls.median, f.triangles.median, f.drawn.median,
      f.merged.median, f.culled.median, f.shadows.median);
}

}  // namespace

int main(int argc, char** argv) {
  bool window = false, json = false, gles = false;
  std::string scene;
  int frames = 600, width = 1280, height = 720, cars = 40;
  engine::Renderer::Options options;
  std::vector<std::string> without;
  std::string shots;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--window") window = true;
    else if (a == "--gles") gles = window = true;
    else if (a == "--json") json = true;
    else if (a == "--scene" && i + 1 < argc) scene = argv[++i];
    else if (a == "--frames" && i + 1 < argc) frames = std::max(10, std::atoi(argv[++i]));
    else if (a == "--cars" && i + 1 < argc) cars = std::max(0, std::atoi(argv[++i]));
    else if (a == "--width" && i + 1 < argc) width = std::atoi(argv[++i]);
    else if (a == "--height" && i + 1 < argc) height = std::atoi(argv[++i]);
    else if (a == "--no-culling") options.culling = false;
    else if (a == "--no-batching") options.staticBatching = false;
    else if (a == "--no-instancing") options.instancing = false;
    else if (a == "--no-shadows") options.shadows = false;
    else if (a == "--shadow-map") options.shadowMap = true;
    else if (a == "--without" && i + 1 < argc) without.emplace_back(argv[++i]);
    else if (a == "--screenshots" && i + 1 < argc) shots = argv[++i];
    else {
      std::fprintf(
          stderr,
          "usage: frame_bench [--window [--gles]] [--scene NAME] [--cars N] [--frames N] [--width W --height "
          "H] [--no-culling] [--no-batching] [--no-instancing] [--no-shadows] [--shadow-map] [--without PATH]... "
          "[--screenshots PREFIX] [--json]\n");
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
    cfg.gles = gles;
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
    renderer->setOptions(options);
    e->addSystem(std::move(renderer));
    e->device().setScreen(win->drawableWidth(), win->drawableHeight(), win->dpi());
  }

  if (!window) {
    if (scene.empty()) scene = "GamePlay";
    if (!e->loadSceneNow(scene)) return 1;
    Run warm;
    measure(*e, 120, nullptr, warm);
    // The same ride with every mesh renderer on and switched off, in alternating blocks so that
    // the machine's drift falls on both alike: the difference is what drawing costs headless.
    // Traffic cars come and go while it runs: hold the renderers by references that notice.
    std::vector<engine::Ref<engine::MeshRenderer>> renderers;
    for (auto* r : e->findAllComponents<engine::MeshRenderer>()) renderers.emplace_back(r);
    Run with, without;
    constexpr int kBlock = 50;
    for (int done = 0; done < frames; done += kBlock) {
      measure(*e, kBlock, nullptr, with);
      for (auto& r : renderers)
        if (r) r->setEnabled(false);
      measure(*e, kBlock, nullptr, without);
      for (auto& r : renderers)
        if (r) r->setEnabled(true);
    }
    const Figures on = summarise(with.us), off = summarise(without.us);
    // The headless ride with 40 traffic cars on the roads round the bike.
    double trafficUs = 0, realtimeX = 0;
    int trafficCars = 0;
    if (scene == "GamePlay") {
      auto t = makeEngineFor(true, width, height);
      if (!t->loadSceneNow(scene)) return 1;
      trafficCars = bench_traffic::placeCars(*t, 40);
      Run warmTraffic, traffic;
      measure(*t, 180, nullptr, warmTraffic);
      measure(*t, frames, nullptr, traffic);
      trafficUs = summarise(traffic.us).median;
      realtimeX = trafficUs > 0 ? 1e6 / 60.0 / trafficUs : 0;
    }
    if (json) {
      std::printf(
          "{\"scene\": \"%s\", \"mode\": \"headless\", \"frame_us_median\": %.1f, \"frame_us_p90\": %.1f, "
          "\"frame_us_median_no_meshes\": %.1f, \"render_cost_us\": %.1f, \"traffic_cars\": %d, "
          "\"traffic_frame_us\": %.1f, \"traffic_realtime_x\": %.1f}\n",
          scene.c_str(), on.median, on.p90, off.median, on.median - off.median, trafficCars, trafficUs, realtimeX);
      return 0;
    }
    std::printf("scene %s, %d frames of 1/60 s\n", scene.c_str(), frames);
    std::printf("  headless: median %.1f us (90th percentile %.1f us) per frame\n", on.median, on.p90);
    std::printf("  headless, mesh renderers off: median %.1f us; drawing costs %.1f us headless\n", off.median,
                on.median - off.median);
    if (trafficCars)
      std::printf("  headless with %d traffic cars: median %.1f us per frame, %.1f times faster than real time\n",
                  trafficCars, trafficUs, realtimeX);
    return 0;
  }

  // One scene named: that scene alone (with traffic only when it is the ride).
  std::vector<SceneFigures> figures;
  const std::vector<std::string> scenes =
      scene.empty() ? std::vector<std::string>{"GamePlay", "Menu"} : std::vector<std::string>{scene};
  for (const std::string& s : scenes) {
    SceneFigures f;
    const std::string picture =
        shots.empty() ? "" : shots + "-" + (s == "GamePlay" ? "ride" : (s == "Menu" ? "menu" : s)) + ".png";
    if (!runScene(*e, s, frames, s == "GamePlay" ? cars : -1, without, win.get(), picture, f)) return 1;
    figures.push_back(f);
  }
  e->system<engine::Renderer>()->shutdown();

  const SceneFigures* ride = nullptr;
  const SceneFigures* menu = nullptr;
  for (const auto& f : figures) {
    if (f.scene == "GamePlay") ride = &f;
    if (f.scene == "Menu") menu = &f;
  }
  if (json) {
    nlohmann::ordered_json j;
    j["mode"] = gles ? "window-gles" : "window";
    j["width"] = width;
    j["height"] = height;
    if (ride) {
      j["ride_median_ms"] = ride->frame.median / 1000;
      j["ride_p90_ms"] = ride->frame.p90 / 1000;
      j["ride_draw_calls"] = ride->drawCalls.median;
      j["ride_triangles"] = ride->triangles.median;
      j["ride_cars"] = ride->cars;
      j["ride_cpu_ms"] = ride->cpu.median / 1000;
    }
    if (menu) {
      j["menu_median_ms"] = menu->frame.median / 1000;
      j["menu_p90_ms"] = menu->frame.p90 / 1000;
      j["menu_draw_calls"] = menu->drawCalls.median;
      j["menu_triangles"] = menu->triangles.median;
      j["menu_cpu_ms"] = menu->cpu.median / 1000;
    }
    if (ride && menu && menu->frame.median > 0) j["ride_over_menu"] = ride->frame.median / menu->frame.median;
    for (const auto& f : figures)
      if (&f != ride && &f != menu) {
        j[f.scene + "_median_ms"] = f.frame.median / 1000;
        j[f.scene + "_p90_ms"] = f.frame.p90 / 1000;
        j[f.scene + "_draw_calls"] = f.drawCalls.median;
        j[f.scene + "_triangles"] = f.triangles.median;
      }
    std::printf("%s\n", j.dump().c_str());
    return 0;
  }
  std::printf("%s, %dx%d, %d frames of 1/60 s per scene\n", win->description().c_str(), width, height, frames);
  for (const auto& f : figures) printScene(&f == ride ? "ride" : (&f == menu ? "menu" : "scene"), f);
  if (ride && cars > 0 && ride->cars == 0)
    std::printf("  (no traffic: the ride has no traffic spawner, so it ran without cars)\n");
  if (ride && menu && menu->frame.median > 0)
    std::printf("  ride / menu frame time: %.2f\n", ride->frame.median / menu->frame.median);
  return 0;
}

// The cost of a deep object tree, headless: one chain of objects, each the only child of the one
// before, built in code (scene files cannot nest that deep). Times building the chain, a frame
// with it loaded (median), copying it and destroying it.
//
//   tree_bench [--depth 3000] [--frames 120] [--json]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/runner.h"
#include "engine/core/engine.h"
#include "engine/core/progress_store.h"

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

}  // namespace

int main(int argc, char** argv) {
  int depth = 3000, frames = 120;
  bool json = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--depth" && i + 1 < argc) depth = std::max(1, std::atoi(argv[++i]));
    else if (a == "--frames" && i + 1 < argc) frames = std::max(10, std::atoi(argv[++i]));
    else if (a == "--json") json = true;
    else {
      std::fprintf(stderr, "usage: tree_bench [--depth N] [--frames N] [--json]\n");
      return 2;
    }
  }

  auto e = app::makeEngine(TT_DEFAULT_ASSET_DIR, true);
  e->setStore(engine::ProgressStore::inMemory(e->log()));
  e->device().setScreen(1280, 720, 96);

  auto t0 = Clock::now();
  engine::Object* root = e->createObject("n");
  engine::Object* last = root;
  for (int i = 1; i < depth; ++i) last = e->createObject("n", last);
  const double buildMs = msSince(t0);

  e->frame(1.0f / 60.0f);
  std::vector<double> frameMs;
  for (int i = 0; i < frames; ++i) {
    t0 = Clock::now();
    e->frame(1.0f / 60.0f);
    frameMs.push_back(msSince(t0));
  }
  std::sort(frameMs.begin(), frameMs.end());
  const double frameMedian = frameMs[frameMs.size() / 2];

  t0 = Clock::now();
  engine::Object* copy = e->instantiate(*root);
  e->frame(1.0f / 60.0f);
  const double copyMs = msSince(t0);

  t0 = Clock::now();
  e->destroyImmediate(copy);
  e->destroyImmediate(root);
  e->frame(1.0f / 60.0f);
  const double destroyMs = msSince(t0);

  if (json) {
    std::printf(
        "{\"depth\": %d, \"build_ms\": %.2f, \"frame_ms_median\": %.3f, \"copy_ms\": %.2f, \"destroy_ms\": %.2f}\n",
        depth, buildMs, frameMedian, copyMs, destroyMs);
  } else {
    std::printf("a chain of %d objects, headless\n", depth);
    std::printf("  build %.2f ms, frame %.3f ms (median of %d), copy %.2f ms, destroy both %.2f ms\n", buildMs,
                frameMedian, frames, copyMs, destroyMs);
  }
  return 0;
}

// The real ride in a window (needs an X display; ctest runs it under Xvfb with the other
// Windowed tests): static batching, culling and instancing leave its picture as it was, and the
// OpenGL ES path draws what the desktop path draws.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/runner.h"
#include "engine/core/engine.h"
#include "engine/core/progress_store.h"
#include "engine/render/renderer.h"
#include "engine/render/screenshot.h"
#include "engine/render/window.h"
#include "support/engine_fixture.h"
#include "support/pictures.h"

namespace {

using engine::Renderer;
using testing_support::Picture;

struct RidePictures {
  Picture saving, plain;
  Renderer::Stats savingStats, plainStats;
};

// The ride scene after 1.5 s, then with the game clock stopped: once as the renderer draws it
// with its savings on and once with them off. Shadows are off in both, being the one change to
// the picture that is meant.
void rideOn(bool gles, RidePictures& out) {
  testing_support::TempDir data;
  auto e = app::makeEngine(TT_DEFAULT_ASSET_DIR, false);
  e->setStore(engine::ProgressStore::inMemory(e->log()));
  e->device().setDataDir(data.path());
  engine::Window::Config cfg;
  cfg.width = 640;
  cfg.height = 360;
  cfg.vsync = false;
  cfg.gles = gles;
  std::string error;
  auto window = engine::Window::open(cfg, error);
  ASSERT_TRUE(window) << error;
  testing_support::pinLoadedLibraries();
  auto r = Renderer::create(*e, error);
  ASSERT_TRUE(r) << error;
  Renderer& renderer = e->addSystem(std::move(r));
  Renderer::Options saving;
  saving.shadows = false;
  renderer.setOptions(saving);
  e->device().setScreen(window->drawableWidth(), window->drawableHeight(), 96);
  ASSERT_TRUE(e->loadSceneNow("GamePlay"));
  for (int i = 0; i < 90; ++i) {
    e->frame(1.0f / 60.0f);
    window->swap();
  }
  e->time().setTimeScale(0);
  auto shoot = [&](Picture& p, Renderer::Stats& s) {
    e->frame(1.0f / 60.0f);
    p.width = e->device().screenWidth();
    p.height = e->device().screenHeight();
    engine::readFrame(p.width, p.height, p.rgb);
    window->swap();
    s = renderer.stats();
  };
  e->frame(1.0f / 60.0f);
  shoot(out.saving, out.savingStats);
  renderer.setOptions({false, false, false, false});
  shoot(out.plain, out.plainStats);
  renderer.shutdown();
  window.reset();
}

void expectAlike(const Picture& a, const Picture& b, const char* what) {
  const auto d = testing_support::meanDifference(a, b);
  for (double c : d) EXPECT_LE(c, 2.0) << what << ": " << d[0] << ", " << d[1] << ", " << d[2];
  EXPECT_LT(testing_support::shareDiffering(a, b), 0.001) << what;
}

TEST(WindowedRide, SavingsLeaveThePictureAsItWasOnDesktopAndEs) {
  if (!testing_support::haveDisplay()) GTEST_SKIP() << "no display to open a window on";
  RidePictures desktop, es;
  rideOn(false, desktop);
  if (HasFatalFailure()) return;
  rideOn(true, es);
  if (HasFatalFailure()) return;
  // The savings were at work: most of the city merged, far fewer draws.
  EXPECT_GT(desktop.savingStats.mergedObjects, 300);
  EXPECT_LT(desktop.savingStats.worldDrawCalls * 3, desktop.plainStats.worldDrawCalls);
  EXPECT_EQ(desktop.plainStats.mergedObjects, 0);
  expectAlike(desktop.saving, desktop.plain, "desktop, with and without the savings");
  expectAlike(es.saving, es.plain, "ES, with and without the savings");
  expectAlike(desktop.saving, es.saving, "desktop and ES");
}

}  // namespace

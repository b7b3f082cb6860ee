// The player's picture options in the real ride, drawn in a window (needs a display; ctest runs
// the Windowed tests under Xvfb): the view distance is where the renderer stops drawing,
// shadows switched off draw none, and a lower resolution scale draws the same view coarser.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "app/runner.h"
#include "engine/core/engine.h"
#include "engine/core/progress_store.h"
#include "engine/render/lighting.h"
#include "engine/render/renderer.h"
#include "engine/render/screenshot.h"
#include "engine/render/window.h"
#include "game/options/preferences_service.h"
#include "support/engine_fixture.h"
#include "support/pictures.h"

namespace {

TEST(WindowedOptions, TheViewDistanceShadowsAndResolutionScaleReachTheRenderer) {
  if (!testing_support::haveDisplay()) GTEST_SKIP() << "no display to open a window on";
  testing_support::TempDir data;
  auto e = app::makeEngine(TT_DEFAULT_ASSET_DIR, false);
  e->setStore(engine::ProgressStore::inMemory(e->log()));
  e->device().setDataDir(data.path());
  auto& prefs = e->addSystem(std::make_unique<game::PreferencesService>(*e, std::filesystem::path()));
  prefs.load();
  engine::Window::Config cfg;
  cfg.width = 640;
  cfg.height = 360;
  cfg.vsync = false;
  std::string error;
  auto window = engine::Window::open(cfg, error);
  ASSERT_TRUE(window) << error;
  testing_support::pinLoadedLibraries();
  auto made = engine::Renderer::create(*e, error);
  ASSERT_TRUE(made) << error;
  engine::Renderer& renderer = e->addSystem(std::move(made));
  // What the renderer put on the GPU goes before the window's context does.
  struct Shutdown {
    engine::Renderer& r;
    ~Shutdown() { r.shutdown(); }
  } shutdown{renderer};
  e->device().setScreen(window->drawableWidth(), window->drawableHeight(), 96);
  ASSERT_TRUE(e->loadSceneNow("GamePlay"));
  const auto frames = [&](int n) {
    for (int i = 0; i < n; ++i) {
      e->frame(1.0f / 60.0f);
      window->swap();
    }
    return renderer.stats();
  };
  frames(30);
  // The bike at rest on the start street, looking north along it.
  e->time().setTimeScale(0);

  prefs.update([](game::Preferences& p) { p.viewDistance = 200; });
  const engine::Renderer::Stats nearView = frames(2);
  prefs.update([](game::Preferences& p) { p.viewDistance = 1000; });
  const engine::Renderer::Stats farView = frames(2);
  EXPECT_GT(nearView.objectsCulled, farView.objectsCulled);
  EXPECT_LT(nearView.objectsDrawn, farView.objectsDrawn);
  const engine::Object* env = e->find("City/Environment");
  ASSERT_NE(env, nullptr);
  EXPECT_FLOAT_EQ(env->getComponentInChildren<engine::RenderSettings>()->fogEnd, 1000);

  EXPECT_GT(farView.shadows, 0);
  prefs.update([](game::Preferences& p) { p.shadows = false; });
  EXPECT_EQ(frames(1).shadows, 0);
  prefs.update([](game::Preferences& p) { p.shadows = true; });
  EXPECT_EQ(frames(1).shadows, farView.shadows);

  const auto picture = [&] {
    e->frame(1.0f / 60.0f);
    testing_support::Picture p;
    p.width = e->device().screenWidth();
    p.height = e->device().screenHeight();
    engine::readFrame(p.width, p.height, p.rgb);
    window->swap();
    return p;
  };
  const testing_support::Picture full = picture();
  prefs.update([](game::Preferences& p) { p.resolutionScale = 50; });
  const testing_support::Picture half = picture();
  prefs.update([](game::Preferences& p) { p.resolutionScale = 100; });
  EXPECT_LT(testing_support::shareDiffering(full, picture()), 0.001) << "back at full resolution";
  // The same street, the same colours on the whole, but edges in steps of two pixels.
  const auto d = testing_support::meanDifference(full, half);
  for (double c : d) EXPECT_LT(c, 12.0) << d[0] << ", " << d[1] << ", " << d[2];
  EXPECT_GT(testing_support::shareDiffering(full, half), 0.01);
}

}  // namespace

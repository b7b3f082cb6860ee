// The real ride and garage in a window (needs an X display; ctest runs them under Xvfb with the
// other Windowed tests): static batching, culling and instancing leave their pictures as they
// were, also as the garage switches its display models, and the OpenGL ES path draws what the
// desktop path draws.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/runner.h"
#include "engine/core/engine.h"
#include "engine/core/progress_store.h"
#include "engine/render/camera.h"
#include "engine/render/renderer.h"
#include "engine/render/screenshot.h"
#include "engine/render/window.h"
#include "game/garage/car_selection.h"
#include "game/traffic/traffic_system.h"
#include "support/engine_fixture.h"
#include "support/pictures.h"

namespace {

using engine::Renderer;
using testing_support::Picture;

// A real scene in a window, with the renderer's savings on but shadows off (being the one
// change to the picture that is meant).
struct SceneWindow {
  testing_support::TempDir data;
  std::unique_ptr<engine::Engine> e;
  std::unique_ptr<engine::Window> window;
  Renderer* renderer = nullptr;
  Renderer::Options saving;

  ~SceneWindow() { close(); }
  void open(bool gles) {
    e = app::makeEngine(TT_DEFAULT_ASSET_DIR, false);
    e->setStore(engine::ProgressStore::inMemory(e->log()));
    e->device().setDataDir(data.path());
    engine::Window::Config cfg;
    cfg.width = 640;
    cfg.height = 360;
    cfg.vsync = false;
    cfg.gles = gles;
    std::string error;
    window = engine::Window::open(cfg, error);
    ASSERT_TRUE(window) << error;
    testing_support::pinLoadedLibraries();
    auto r = Renderer::create(*e, error);
    ASSERT_TRUE(r) << error;
    renderer = &e->addSystem(std::move(r));
    saving.shadows = false;
    renderer->setOptions(saving);
    e->device().setScreen(window->drawableWidth(), window->drawableHeight(), 96);
  }
  // Loads the scene, lets it run for `seconds` and then stops the game clock.
  void load(const std::string& scene, float seconds) {
    ASSERT_TRUE(e->loadSceneNow(scene));
    for (int i = 0; i < static_cast<int>(seconds * 60); ++i) {
      e->frame(1.0f / 60.0f);
      window->swap();
    }
    e->time().setTimeScale(0);
    e->frame(1.0f / 60.0f);
    window->swap();
  }
  void shoot(Picture& p, Renderer::Stats& s) {
    e->frame(1.0f / 60.0f);
    p.width = e->device().screenWidth();
    p.height = e->device().screenHeight();
    engine::readFrame(p.width, p.height, p.rgb);
    window->swap();
    s = renderer->stats();
  }
  void close() {
    if (renderer) renderer->shutdown();
    renderer = nullptr;
    window.reset();
  }
};

struct Pictures {
  Picture saving, plain;
  Renderer::Stats savingStats, plainStats;
};

// The frame as drawn with the savings and without them.
void bothWays(SceneWindow& w, Pictures& out) {
  w.renderer->setOptions(w.saving);
  w.shoot(out.saving, out.savingStats);
  w.renderer->setOptions({false, false, false, false});
  w.shoot(out.plain, out.plainStats);
  w.renderer->setOptions(w.saving);
}

// The ride scene after 1.5 s.
void rideOn(bool gles, Pictures& out) {
  SceneWindow w;
  w.open(gles);
  if (testing::Test::HasFatalFailure()) return;
  w.load("GamePlay", 1.5f);
  if (testing::Test::HasFatalFailure()) return;
  bothWays(w, out);
  w.close();
}

void expectAlike(const Picture& a, const Picture& b, const char* what) {
  const auto d = testing_support::meanDifference(a, b);
  for (double c : d) EXPECT_LE(c, 2.0) << what << ": " << d[0] << ", " << d[1] << ", " << d[2];
  EXPECT_LT(testing_support::shareDiffering(a, b), 0.001) << what;
}

TEST(WindowedRide, SavingsLeaveThePictureAsItWasOnDesktopAndEs) {
  if (!testing_support::haveDisplay()) GTEST_SKIP() << "no display to open a window on";
  Pictures desktop, es;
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

// The traffic spawner shows the other set of lane markings: the ride looks as without the
// savings before and after, and the markings were never in the batches.
TEST(WindowedRide, SwitchedRoadMarkingsShowAsWithoutTheSavings) {
  if (!testing_support::haveDisplay()) GTEST_SKIP() << "no display to open a window on";
  SceneWindow w;
  w.open(false);
  if (HasFatalFailure()) return;
  w.load("GamePlay", 0.5f);
  if (HasFatalFailure()) return;
  auto* spawner = w.e->findFirst<game::TrafficSystem>();
  ASSERT_NE(spawner, nullptr);
  const auto sets = w.e->findAll("Road-Mark");
  ASSERT_FALSE(sets.empty());
  Pictures before, after;
  bothWays(w, before);
  spawner->InverseCarDirection(false);
  for (engine::Object* set : sets) ASSERT_FALSE(set->findChild("RoadMark")->activeInHierarchy());
  bothWays(w, after);
  expectAlike(before.saving, before.plain, "before the switch");
  expectAlike(after.saving, after.plain, "after the switch");
  EXPECT_GT(before.savingStats.mergedObjects, 300);
  EXPECT_EQ(after.savingStats.mergedObjects, before.savingStats.mergedObjects);
}

// The bike page, then the next bike and the one after: each page's picture is the same with the
// savings as without, and the display models, which the garage switches, stay out of the batches.
TEST(WindowedGarage, PagingShowsEachBikeAsWithoutTheSavings) {
  if (!testing_support::haveDisplay()) GTEST_SKIP() << "no display to open a window on";
  SceneWindow w;
  w.open(false);
  if (HasFatalFailure()) return;
  w.load("Selection", 1.0f);
  if (HasFatalFailure()) return;
  auto* garage = w.e->find("GarageControl")->getComponent<game::CarSelection>();
  ASSERT_NE(garage, nullptr);
  // The camera's orbit keeps easing on real time: held still, the two ways of drawing a page see
  // the same view.
  engine::Object* camera = w.e->find("MainCamera");
  ASSERT_NE(camera, nullptr);
  for (const auto& c : camera->components())
    if (!dynamic_cast<engine::Camera*>(c.get())) c->setEnabled(false);
  std::vector<Pictures> pages(3);
  for (size_t i = 0; i < pages.size(); ++i) {
    if (i > 0) garage->SelectCar("Next");
    bothWays(w, pages[i]);
    SCOPED_TRACE("page " + std::to_string(i + 1));
    const engine::Object* shown = w.e->find("GarageStage/Stand/Turntable/Bike" + std::to_string(i + 1));
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(shown->activeInHierarchy());
    EXPECT_GT(pages[i].savingStats.mergedObjects, 30) << "the room is merged";
    EXPECT_EQ(pages[i].savingStats.mergedObjects, pages[0].savingStats.mergedObjects)
        << "paging takes nothing out of the batches";
    expectAlike(pages[i].saving, pages[i].plain, "with and without the savings");
  }
  // Each page shows another bike.
  for (size_t i = 1; i < pages.size(); ++i)
    EXPECT_GT(testing_support::shareDiffering(pages[i].saving, pages[i - 1].saving), 0.01) << "page " << i + 1;
  w.close();
}

}  // namespace

// The renderer in a real window, on desktop OpenGL and on OpenGL ES (needs a display; ctest runs
// these under Xvfb): its counts of a small scene, the same picture with and without its savings,
// and objects that are switched or moved after static batching.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/physics/physics_components.h"
#include "engine/physics/physics_world.h"
#include "engine/render/camera.h"
#include "engine/render/lighting.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/primitives.h"
#include "engine/render/render_components.h"
#include "engine/render/render_stats.h"
#include "engine/render/renderer.h"
#include "engine/render/screenshot.h"
#include "engine/render/texture_library.h"
#include "engine/render/window.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/widgets.h"
#include "support/engine_fixture.h"
#include "support/pictures.h"

// The desktop's D-Bus library keeps an allocation to the end of the process (the graphics
// libraries are pinned, see pinLoadedLibraries, and leak nothing).
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }

namespace {

using engine::Renderer;
using testing_support::Picture;

// A component that acts every frame, as a game component that moves or switches its children.
class Rider : public engine::Component {
 public:
  void onFrame() override {}
};

class RendererGl : public testing_support::EngineFixture, public testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    if (!testing_support::haveDisplay()) GTEST_SKIP() << "no display to open a window on";
    engine::registerRenderComponents(eng().types());
    engine::registerPhysicsComponents(eng().types());
    engine::registerUiComponents(eng().types());
    eng().types().add<Rider>("Rider");
    eng().addSystem(std::make_unique<engine::TextureLibrary>(eng(), true));
    eng().addSystem(std::make_unique<engine::UiSystem>(eng()));
    eng().addSystem(std::make_unique<engine::PhysicsWorld>(eng()));
    engine::Window::Config cfg;
    cfg.width = 320;
    cfg.height = 200;
    cfg.vsync = false;
    cfg.gles = GetParam();
    std::string error;
    window = engine::Window::open(cfg, error);
    ASSERT_TRUE(window) << error;
    ASSERT_EQ(window->gles(), GetParam()) << window->description();
    testing_support::pinLoadedLibraries();
    auto r = Renderer::create(eng(), error);
    ASSERT_TRUE(r) << error;
    renderer = &eng().addSystem(std::move(r));
    eng().device().setScreen(window->drawableWidth(), window->drawableHeight(), 96);
  }
  void TearDown() override {
    if (renderer) renderer->shutdown();
    window.reset();
  }

  Picture draw() {
    frames(1);
    Picture p;
    p.width = eng().device().screenWidth();
    p.height = eng().device().screenHeight();
    engine::readFrame(p.width, p.height, p.rgb);
    window->swap();
    return p;
  }
  // The colour around where a world point shows on the screen.
  Picture::Rgb seen(const Picture& p, engine::Vec3 world) {
    auto* cam = engine::mainCamera(eng());
    const engine::Vec3 s = cam->worldToScreenPoint(world);
    const int x = static_cast<int>(s.x), y = p.height - static_cast<int>(s.y);
    return p.mean(x - 2, y - 2, x + 3, y + 3);
  }

  std::unique_ptr<engine::Window> window;
  Renderer* renderer = nullptr;
};

bool near(const Picture::Rgb& c, int r, int g, int b) {
  return std::abs(c.r - r) <= 8 && std::abs(c.g - g) <= 8 && std::abs(c.b - b) <= 8;
}

// Eight renderers in view: two static boxes (in one cell of the batches), four dynamic ones (one hovering, with a
// shadow), a ball and a glass box; one box behind the camera and one beyond the fog's end; a UI panel.
const char* kCountScene = R"({"objects": [
  {"name": "Eye", "tag": "MainCamera", "position": [0, 2, 0],
   "components": [{"type": "Camera", "fieldOfView": 60, "nearClip": 0.3, "farClip": 200}]},
  {"name": "Sun", "rotation": [50, 30, 0], "components": [{"type": "Light"}]},
  {"name": "Settings", "components": [{"type": "RenderSettings", "fog": true, "fogStart": 20, "fogEnd": 60}]},
  {"name": "Stats", "components": [{"type": "RenderStats"}]},
  {"name": "Floor", "position": [0, -0.5, 20], "scale": [100, 1, 100], "components": [{"type": "BoxCollider"}]},
  {"name": "Town", "static": true, "children": [
    {"name": "Red", "position": [0.5, 1, 10], "components": [{"type": "MeshRenderer", "mesh": "box", "color": [1, 0, 0, 1]}]},
    {"name": "Green", "position": [3, 1, 10], "components": [{"type": "MeshRenderer", "mesh": "box", "color": [0, 1, 0, 1]}]}]},
  {"name": "Crate1", "position": [-3, 0.5, 14], "components": [{"type": "MeshRenderer", "mesh": "box", "color": [1, 1, 0, 1]}]},
  {"name": "Crate2", "position": [0, 0.5, 14], "components": [{"type": "MeshRenderer", "mesh": "box", "color": [0, 1, 1, 1]}]},
  {"name": "Crate3", "position": [3, 0.5, 14], "components": [{"type": "MeshRenderer", "mesh": "box"}]},
  {"name": "Hover", "position": [0, 3, 12], "components": [{"type": "MeshRenderer", "mesh": "box"}, {"type": "ShadowCaster"}]},
  {"name": "Ball", "position": [-4, 1, 16], "components": [{"type": "MeshRenderer", "mesh": "sphere"}]},
  {"name": "Glass", "position": [4, 1, 16],
   "components": [{"type": "MeshRenderer", "mesh": "box", "transparent": true, "color": [1, 1, 1, 0.5]}]},
  {"name": "Behind", "position": [0, 1, -10], "components": [{"type": "MeshRenderer", "mesh": "box"}]},
  {"name": "Beyond", "position": [0, 1, 90], "components": [{"type": "MeshRenderer", "mesh": "box"}]},
  {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
    {"name": "Panel", "components": [
      {"type": "UiRect", "anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0], "sizeDelta": [40, 20]},
      {"type": "Image", "color": [1, 0, 1, 1]}]}]}]})";

TEST_P(RendererGl, CountsTheDrawCallsTrianglesAndObjectsOfAFrame) {
  loadSceneJson(kCountScene);
  draw();
  const int box = 12;
  const auto sphere = static_cast<int>(engine::sharedPrimitive(engine::PrimitiveType::Sphere)->triangles().size() / 3);
  Renderer::Stats s = renderer->stats();
  // The static pair in one batch, the four dynamic boxes in one instanced draw, the ball, the
  // sky, the shadows and the glass.
  EXPECT_EQ(s.worldDrawCalls, 6);
  EXPECT_EQ(s.uiDrawCalls, 1);
  EXPECT_EQ(s.drawCalls(), 7);
  EXPECT_EQ(s.triangles, 2 * box + 4 * box + sphere + 1 + 2 + box + 2);
  EXPECT_EQ(s.objectsDrawn, 8);
  EXPECT_EQ(s.mergedObjects, 2);
  EXPECT_EQ(s.objectsCulled, 2);
  EXPECT_EQ(s.shadows, 1);
  // Scripts read the same through the stats component.
  auto* stats = obj("Stats")->getComponent<engine::RenderStats>();
  const engine::TypeInfo& type = stats->type();
  EXPECT_EQ(type.field("drawCalls")->text(*stats), "7");
  EXPECT_EQ(type.field("objectsCulled")->text(*stats), "2");
  EXPECT_EQ(type.field("triangles")->text(*stats), std::to_string(s.triangles));
  // Options set again merge the same objects again.
  renderer->setOptions({});
  draw();
  EXPECT_EQ(renderer->stats().mergedObjects, 2);
  EXPECT_EQ(renderer->stats().worldDrawCalls, 6);

  // Without the savings every renderer is drawn on its own, the two out of sight too.
  renderer->setOptions({false, false, false, false});
  draw();
  s = renderer->stats();
  EXPECT_EQ(s.worldDrawCalls, 2 + 4 + 1 + 1 + 2 + 1);
  EXPECT_EQ(s.objectsDrawn, 10);
  EXPECT_EQ(s.objectsCulled, 0);
  EXPECT_EQ(s.mergedObjects, 0);
  EXPECT_EQ(s.shadows, 0);
}

// A textured ground and boxes of many colours, turned, stretched, one mirrored, one unlit, one
// glowing and one drawn from both sides; with fog.
std::string savingsScene() {
  std::string boxes;
  for (int i = 0; i < 12; ++i) {
    const float x = static_cast<float>(i % 4) * 3 - 4.5f, z = 8 + static_cast<float>(i / 4) * 4;
    const std::string sx = i == 5 ? "-1.5" : "1";
    boxes += R"({"name": "B)" + std::to_string(i) + R"(", "position": [)" + std::to_string(x) + ", 1, " +
             std::to_string(z) + R"(], "rotation": [0, )" + std::to_string(i * 17) + R"(, 0], "scale": [)" + sx + ", " +
             std::to_string(1 + i % 3) + R"(, 1], "components": [{"type": "MeshRenderer", "mesh": ")" +
             (i % 3 == 0 ? "sphere" : "box") + R"(", "color": [)" + std::to_string((i % 4) / 3.0f) + ", " +
             std::to_string((i % 3) / 2.0f) + ", " + std::to_string(i / 12.0f) + R"(, 1])" +
             (i == 7 ? R"(, "unlit": true)" : "") + (i % 2 ? R"(, "texture": "check.png")" : "") + "}]},";
  }
  boxes.pop_back();
  return R"({"objects": [
    {"name": "Eye", "position": [0, 4, -2], "rotation": [18, 0, 0], "components": [{"type": "Camera"}]},
    {"name": "Sun", "rotation": [50, 30, 0], "components": [{"type": "Light"}]},
    {"name": "Settings", "components": [{"type": "RenderSettings", "fog": true, "fogStart": 5, "fogEnd": 40}]},
    {"name": "Town", "static": true, "children": [
      {"name": "Ground", "scale": [4, 1, 4], "components": [{"type": "MeshRenderer", "mesh": "plane", "texture": "check.png"}]},
      )" +
         boxes + "]}]}";
}

void writeChecker(const std::filesystem::path& file) {
  std::vector<uint8_t> rgb(16 * 16 * 3);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      const bool dark = ((x / 4) + (y / 4)) % 2 == 0;
      uint8_t* p = &rgb[static_cast<size_t>(y * 16 + x) * 3];
      p[0] = dark ? 60 : 230, p[1] = dark ? 80 : 220, p[2] = dark ? 70 : 190;
    }
  std::string error;
  ASSERT_TRUE(engine::writePng(file.string(), 16, 16, rgb, error)) << error;
}

TEST_P(RendererGl, BatchingCullingAndInstancingDrawTheSamePicture) {
  std::filesystem::create_directories(assetDir() / "textures");
  writeChecker(assetDir() / "textures" / "check.png");
  loadSceneJson(savingsScene());
  auto& ground = *obj("Town/Ground")->getComponent<engine::MeshRenderer>();
  ground.material().textureScale = {6, 6};
  obj("Town/B2")->getComponent<engine::MeshRenderer>()->material().emission = {0.3f, 0.1f, 0, 1};
  obj("Town/B3")->getComponent<engine::MeshRenderer>()->material().doubleSided = true;
  Renderer::Options saving;
  saving.shadows = false;
  renderer->setOptions(saving);
  const Picture merged = draw();
  const Renderer::Stats batched = renderer->stats();
  ASSERT_EQ(batched.mergedObjects, 13) << "everything merged";
  renderer->setOptions({false, false, false, false});
  const Picture plain = draw();
  EXPECT_EQ(renderer->stats().mergedObjects, 0);
  EXPECT_EQ(renderer->stats().worldDrawCalls, 14);
  EXPECT_LT(batched.worldDrawCalls, 10);
  const auto d = testing_support::meanDifference(merged, plain);
  for (double c : d) EXPECT_LE(c, 2.0) << d[0] << ", " << d[1] << ", " << d[2];
  EXPECT_LT(testing_support::shareDiffering(merged, plain), 0.001);
  // The picture is not blank: the ground's checks and the boxes show.
  EXPECT_GT(merged.mean(0, merged.height / 2, merged.width, merged.height).g, 40);
}

// A static town whose road markings are switched as the traffic spawner switches them and one of
// whose shops moves; a bike (a component on it acts every frame) whose rider models swap.
const char* kSwitchScene = R"({"objects": [
  {"name": "Eye", "tag": "MainCamera", "position": [0, 2, 0],
   "components": [{"type": "Camera", "clearSky": false, "clearColor": [0, 0, 0, 1]}]},
  {"name": "Town", "static": true, "children": [
    {"name": "Road-Mark", "children": [{"name": "RoadMark", "position": [-2, 2, 10],
       "components": [{"type": "MeshRenderer", "mesh": "box", "unlit": true, "color": [1, 0, 0, 1]}]}]},
    {"name": "Road-Mark-Rev", "children": [{"name": "RoadMarkRev", "position": [2, 2, 10], "active": false,
       "components": [{"type": "MeshRenderer", "mesh": "box", "unlit": true, "color": [0, 0, 1, 1]}]}]},
    {"name": "Shop", "position": [0, 3.5, 10], "scale": [1, 0.8, 1],
     "components": [{"type": "MeshRenderer", "mesh": "box", "unlit": true, "color": [1, 1, 0, 1]}]},
    {"name": "Bike", "position": [0, 0.5, 10], "components": [{"type": "Rider"}], "children": [
      {"name": "RiderA", "components": [{"type": "MeshRenderer", "mesh": "box", "unlit": true, "color": [0, 1, 0, 1]}]},
      {"name": "RiderB", "active": false,
       "components": [{"type": "MeshRenderer", "mesh": "box", "unlit": true, "color": [1, 0, 1, 1]}]}]}]}]})";

TEST_P(RendererGl, ObjectsSwitchedOrMovedAfterBatchingShowAsTheyAre) {
  loadSceneJson(kSwitchScene);
  const engine::Vec3 mark{-2, 2, 10}, rev{2, 2, 10}, rider{0, 0.5f, 10}, shop{0, 3.5f, 10}, shopMoved{-4, 3.5f, 10};
  Picture p = draw();
  EXPECT_EQ(renderer->stats().mergedObjects, 2) << "the marking and the shop; the bike's models stay out";
  EXPECT_TRUE(near(seen(p, mark), 255, 0, 0)) << seen(p, mark);
  EXPECT_TRUE(near(seen(p, rev), 0, 0, 0)) << seen(p, rev);
  EXPECT_TRUE(near(seen(p, rider), 0, 255, 0)) << seen(p, rider);
  EXPECT_TRUE(near(seen(p, shop), 255, 255, 0)) << seen(p, shop);

  // The other set of markings, the other rider, and the shop moves to the left.
  obj("Town/Road-Mark/RoadMark")->setActive(false);
  obj("Town/Road-Mark-Rev/RoadMarkRev")->setActive(true);
  obj("Town/Bike/RiderA")->setActive(false);
  obj("Town/Bike/RiderB")->setActive(true);
  obj("Town/Shop")->transform().setPosition(shopMoved);
  p = draw();
  EXPECT_TRUE(near(seen(p, mark), 0, 0, 0)) << seen(p, mark);
  EXPECT_TRUE(near(seen(p, rev), 0, 0, 255)) << seen(p, rev);
  EXPECT_TRUE(near(seen(p, rider), 255, 0, 255)) << seen(p, rider);
  EXPECT_TRUE(near(seen(p, shop), 0, 0, 0)) << seen(p, shop);
  EXPECT_TRUE(near(seen(p, shopMoved), 255, 255, 0)) << seen(p, shopMoved);

  // And back: the marking returns to its batch.
  obj("Town/Road-Mark/RoadMark")->setActive(true);
  obj("Town/Road-Mark-Rev/RoadMarkRev")->setActive(false);
  p = draw();
  EXPECT_EQ(renderer->stats().mergedObjects, 1);
  EXPECT_TRUE(near(seen(p, mark), 255, 0, 0)) << seen(p, mark);
  EXPECT_TRUE(near(seen(p, rev), 0, 0, 0)) << seen(p, rev);
}

TEST_P(RendererGl, AMeshRebuiltAtRunTimeIsCulledByItsNewBounds) {
  loadSceneJson(R"({"objects": [
    {"name": "Eye", "position": [0, 2, 0], "components": [{"type": "Camera", "clearSky": false, "clearColor": [0, 0, 0, 1]}]},
    {"name": "Skid", "components": [{"type": "MeshRenderer", "unlit": true, "color": [1, 1, 1, 1]}]}]})");
  auto mesh = std::make_shared<engine::Mesh>();
  // A strip on the ground, rebuilt as skid marks are: first behind the camera, then ahead of it.
  auto strip = [&](float z) {
    const engine::Vec3 v[] = {{-1, 0, z}, {-1, 0, z + 4}, {1, 0, z + 4}, {1, 0, z}};
    const uint32_t t[] = {0, 1, 2, 0, 2, 3};
    mesh->setVertices(std::span<const engine::Vec3>(v));
    mesh->setTriangles(std::span<const uint32_t>(t));
  };
  strip(-12);
  obj("Skid")->getComponent<engine::MeshRenderer>()->setMesh(mesh);
  Picture p = draw();
  EXPECT_EQ(renderer->stats().objectsCulled, 1);
  EXPECT_EQ(renderer->stats().objectsDrawn, 0);
  strip(6);
  p = draw();
  EXPECT_EQ(renderer->stats().objectsCulled, 0);
  EXPECT_EQ(renderer->stats().objectsDrawn, 1);
  EXPECT_TRUE(near(seen(p, {0, 0, 8}), 255, 255, 255)) << seen(p, {0, 0, 8});
}

TEST_P(RendererGl, ShadowsDarkenTheGroundWhereTheSunCastsThemAndFadeWithHeight) {
  loadSceneJson(R"({"objects": [
    {"name": "Eye", "position": [0, 7, -4], "rotation": [40, 0, 0], "components": [{"type": "Camera"}]},
    {"name": "Sun", "rotation": [50, 30, 0], "components": [{"type": "Light"}]},
    {"name": "Floor", "static": true, "position": [0, -0.5, 6], "scale": [40, 1, 40],
     "components": [{"type": "BoxCollider"}, {"type": "MeshRenderer", "mesh": "box", "unlit": true}]},
    {"name": "Crate", "position": [0, 2, 6], "components": [{"type": "MeshRenderer", "mesh": "box", "color": [1, 0, 0, 1]},
                                                           {"type": "ShadowCaster"}]}]})");
  // Where the sun's ray through the crate's centre meets the floor, and halfway back from there
  // towards the point below the crate.
  const engine::Vec3 sun = obj("Sun")->getComponent<engine::Light>()->direction();
  const engine::Vec3 centre{0, 2, 6};
  const engine::Vec3 lands = centre + sun * (-centre.y / sun.y);
  const engine::Vec3 blob{(lands.x + centre.x) / 2, 0, (lands.z + centre.z) / 2};
  const engine::Vec3 clear{-6, 0, 2};

  Picture p = draw();
  EXPECT_EQ(renderer->stats().shadows, 1);
  const auto floor = seen(p, clear), shade = seen(p, blob);
  EXPECT_GT(floor.r, 240) << floor;
  EXPECT_LT(shade.r, floor.r - 60) << shade;

  Renderer::Options none;
  none.shadows = false;
  renderer->setOptions(none);
  p = draw();
  EXPECT_EQ(renderer->stats().shadows, 0);
  EXPECT_GT(seen(p, blob).r, 240) << seen(p, blob);

  // High up, the shadow is fainter; out of reach, there is none.
  renderer->setOptions({});
  const float high = 6;
  obj("Crate")->transform().setPosition({0, high, 6});
  const engine::Vec3 landsHigh = engine::Vec3{0, high, 6} + sun * (-high / sun.y);
  p = draw();
  const auto faint = seen(p, {landsHigh.x / 2, 0, (landsHigh.z + 6) / 2});
  EXPECT_LT(faint.r, floor.r - 10) << faint;
  EXPECT_GT(faint.r, shade.r + 20) << faint;
  obj("Crate")->transform().setPosition({0, 12, 6});
  draw();
  EXPECT_EQ(renderer->stats().shadows, 0);
}

// The sun's shadow map: a crate and a car (a caster under a rigid body, drawn instanced with its
// twin) hide the sun from the lit floor where the sun's rays through them land, and nowhere else;
// the floor's static batch and a loose marking on it both receive, and a caster moved away takes
// its shadow with it.
TEST_P(RendererGl, TheShadowMapDarkensTheGroundWhereCastersHideTheSun) {
  loadSceneJson(R"({"objects": [
    {"name": "Eye", "position": [0, 9, -4], "rotation": [45, 0, 0], "components": [{"type": "Camera"}]},
    {"name": "Sun", "rotation": [60, 20, 0], "components": [{"type": "Light"}]},
    {"name": "Floor", "static": true, "position": [0, -0.5, 8], "scale": [40, 1, 40],
     "components": [{"type": "BoxCollider"}, {"type": "MeshRenderer", "mesh": "box"}]},
    {"name": "Marking", "position": [4, 0.01, 8], "scale": [3, 0.01, 3], "components": [{"type": "MeshRenderer", "mesh": "box"}]},
    {"name": "Crate", "position": [-3, 2, 8], "components": [{"type": "MeshRenderer", "mesh": "box", "color": [1, 0, 0, 1]},
                                                            {"type": "ShadowCaster"}]},
    {"name": "Car", "position": [4, 1.5, 8], "components": [{"type": "RigidBody", "isKinematic": true}],
     "children": [{"name": "Body", "components": [{"type": "MeshRenderer", "mesh": "box"}]}]},
    {"name": "Twin", "position": [30, 1.5, 30], "components": [{"type": "RigidBody", "isKinematic": true}],
     "children": [{"name": "Body", "components": [{"type": "MeshRenderer", "mesh": "box"}]}]}]})");
  const engine::Vec3 sun = obj("Sun")->getComponent<engine::Light>()->direction().normalized();
  auto landing = [&](engine::Vec3 centre) { return centre + sun * (-centre.y / sun.y); };
  const engine::Vec3 crateShade = landing({-3, 2, 8}), carShade = landing({4, 1.5, 8});
  const engine::Vec3 clear{-7, 0, 4}, underCrate{-3, 0, 8};

  Renderer::Options options;
  options.shadowMap = true;
  renderer->setOptions(options);
  Picture p = draw();
  // Crate and car; the twin lies outside the map.
  EXPECT_EQ(renderer->stats().shadows, 2);
  const auto lit = seen(p, clear);
  EXPECT_GT(lit.r, 150) << lit;
  EXPECT_LT(seen(p, crateShade).r, lit.r - 60) << seen(p, crateShade);
  EXPECT_LT(seen(p, carShade).r, lit.r - 60) << seen(p, carShade);
  // Beside the shadow (straight under the crate, with the sun slanting) the floor stays lit.
  const engine::Vec3 beside = underCrate - (crateShade - underCrate) * 0.6f;
  EXPECT_TRUE(near(seen(p, beside), lit.r, lit.g, lit.b)) << seen(p, beside);

  // The car driven off: its shadow goes with it, the crate's stays.
  obj("Car")->transform().setPosition({30, 1.5f, 34});
  p = draw();
  EXPECT_TRUE(near(seen(p, carShade), lit.r, lit.g, lit.b)) << seen(p, carShade);
  EXPECT_LT(seen(p, crateShade).r, lit.r - 60);

  // With every caster out of the map, no shadow lingers.
  obj("Crate")->transform().setPosition({-30, 2, 40});
  p = draw();
  EXPECT_EQ(renderer->stats().shadows, 0);
  EXPECT_TRUE(near(seen(p, crateShade), lit.r, lit.g, lit.b)) << seen(p, crateShade);
  obj("Crate")->transform().setPosition({-3, 2, 8});

  // Without shadows the map is not drawn at all.
  options.shadows = false;
  renderer->setOptions(options);
  p = draw();
  EXPECT_EQ(renderer->stats().shadows, 0);
  EXPECT_TRUE(near(seen(p, crateShade), lit.r, lit.g, lit.b)) << seen(p, crateShade);
}

INSTANTIATE_TEST_SUITE_P(Contexts, RendererGl, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& i) { return i.param ? "Es" : "Desktop"; });

}  // namespace

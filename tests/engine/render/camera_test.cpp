/*
 * Checks which camera counts as the main one and how points convert between world and screen. The
 * fixture makes the render components known and fixes the screen size that the expected pixels
 * rest on. Each test then loads a scene from JSON and asks the engine or the camera itself. The
 * choice of camera is tried on a table of scenes, then within one scene while cameras and objects
 * are switched on and off.
 */
#include "engine/render/camera.h"

#include <gtest/gtest.h>

#include "engine/render/render_components.h"
#include "support/engine_fixture.h"

namespace {

using engine::Camera;
using engine::Vec3;

class CameraTest : public testing_support::EngineFixture {
 protected:
  // The types must be registered before a test loads a scene that names Camera. At 800 by 400 the
  // middle of the screen is (400, 200).
  CameraTest() {
    engine::registerRenderComponents(eng().types());
    eng().device().setScreen(800, 400, 96);
  }
  // The path must lead to an existing object, since it is used unchecked; a child is written as in
  // "C/D".
  Camera* cameraOn(const std::string& path) { return obj(path)->getComponent<Camera>(); }
};

TEST_F(CameraTest, MainCameraIsTheTaggedOneElseTheFirstEnabled) {
  struct Case {
    const char* name;
    const char* scene;
    const char* expected;  // "" for none
  };
  const Case cases[] = {
      {"tagged wins over an earlier camera",
       R"({"objects": [{"name": "A", "components": [{"type": "Camera"}]},
                       {"name": "B", "tag": "MainCamera", "components": [{"type": "Camera"}]}]})",
       "B"},
      {"a disabled tagged camera does not count",
       R"({"objects": [{"name": "A", "components": [{"type": "Camera"}]},
                       {"name": "B", "tag": "MainCamera", "components": [{"type": "Camera", "enabled": false}]}]})",
       "A"},
      {"an inactive tagged object does not count",
       R"({"objects": [{"name": "A", "components": [{"type": "Camera", "enabled": false}]},
                       {"name": "B", "tag": "MainCamera", "active": false, "components": [{"type": "Camera"}]},
                       {"name": "C", "children": [{"name": "D", "components": [{"type": "Camera"}]}]}]})",
       "C/D"},
      {"a tag without a camera does not count",
       R"({"objects": [{"name": "A", "tag": "MainCamera"}, {"name": "B", "components": [{"type": "Camera"}]}]})", "B"},
      {"no enabled camera",
       R"({"objects": [{"name": "A", "tag": "MainCamera", "components": [{"type": "Camera", "enabled": false}]}]})",
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    loadSceneJson(c.scene);
    Camera* main = engine::mainCamera(eng());
    if (*c.expected) {
      EXPECT_EQ(main, cameraOn(c.expected));
    } else {
      EXPECT_EQ(main, nullptr);
    }
  }
}

TEST_F(CameraTest, MainCameraFollowsEnablingAtRunTime) {
  loadSceneJson(R"({"objects": [{"name": "A", "components": [{"type": "Camera"}]},
                                {"name": "B", "tag": "MainCamera", "components": [{"type": "Camera"}]}]})");
  // The scene is not reloaded between these checks, so the choice has to follow the current state.
  // Switching off the whole object counts just like disabling its camera.
  cameraOn("B")->setEnabled(false);
  EXPECT_EQ(engine::mainCamera(eng()), cameraOn("A"));
  cameraOn("B")->setEnabled(true);
  EXPECT_EQ(engine::mainCamera(eng()), cameraOn("B"));
  obj("B")->setActive(false);
  EXPECT_EQ(engine::mainCamera(eng()), cameraOn("A"));
}

// A camera turned to face +x from (1, 2, 3): right is -z, up is +y.
TEST_F(CameraTest, ScreenAndWorldPointsConvertBothWays) {
  loadSceneJson(R"({"objects": [{"name": "Cam", "position": [1, 2, 3], "rotation": [0, 90, 0],
                                 "components": [{"type": "Camera", "fieldOfView": 90}]}]})");
  const Camera& cam = *cameraOn("Cam");
  // The point lies 10 m straight ahead, so it lands mid-screen. The z that comes back is the
  // distance ahead in world units, not a depth from 0 to 1.
  const Vec3 centre = cam.worldToScreenPoint({11, 2, 3});
  EXPECT_NEAR(centre.x, 400, 1e-3);
  EXPECT_NEAR(centre.y, 200, 1e-3);
  EXPECT_NEAR(centre.z, 10, 1e-4);
  // With a 90 degree view, a point as far up as it is ahead sits on the top edge.
  const Vec3 top = cam.worldToScreenPoint({11, 12, 3});
  // Ten up at ten ahead is 45 degrees, half the view, so y is the full 400: screen y counts
  // upwards from the bottom.
  EXPECT_NEAR(top.y, 400, 1e-2);
  EXPECT_NEAR(top.x, 400, 1e-2);
  // This point is 5 m to the camera's right, as right is −z here and z goes from 3 to −2.
  const Vec3 right = cam.worldToScreenPoint({11, 2, -2});
  EXPECT_GT(right.x, 400);
  EXPECT_LT(cam.worldToScreenPoint({-9, 2, 3}).z, 0) << "behind the camera";

  // Opposite corners and an uneven point in between, each at its own distance, must survive the
  // trip to the world and back.
  for (Vec3 screen : {Vec3{0, 0, 5}, Vec3{123, 321, 0.5f}, Vec3{800, 400, 40}}) {
    const Vec3 world = cam.screenToWorldPoint(screen);
    const Vec3 back = cam.worldToScreenPoint(world);
    EXPECT_NEAR(back.x, screen.x, 1e-2);
    EXPECT_NEAR(back.y, screen.y, 1e-2);
    EXPECT_NEAR(back.z, screen.z, 1e-3);
  }
  const engine::ViewRay ray = cam.screenPointToRay({400, 200});
  EXPECT_NEAR(ray.direction.x, 1, 1e-5);
  // The ray starts on the near plane, not at the camera's position, hence nearClip on top of x 1.
  EXPECT_NEAR(ray.origin.x, 1 + cam.nearClip, 1e-4);
}

}  // namespace

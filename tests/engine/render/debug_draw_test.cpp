// The debug view: F4 switches it; boxes handed in while it is on are kept for the frame's drawing
// and forgotten at its end, and none are kept while it is off.

#include "engine/render/debug_draw.h"

#include <gtest/gtest.h>

#include "support/engine_fixture.h"

namespace {

class DebugDrawTest : public testing_support::EngineFixture {};

TEST_F(DebugDrawTest, F4SwitchesTheViewAndBoxesLastOneFrame) {
  auto& debug = eng().addSystem(std::make_unique<engine::DebugDraw>(eng()));
  loadSceneJson(R"({"objects": []})");
  debug.box(engine::Mat4::identity(), {}, {1, 1, 1}, {1, 0, 0, 0.25f});
  EXPECT_TRUE(debug.boxes().empty()) << "kept while off";
  eng().input().queueKey("f4", true);
  frames(1);
  EXPECT_TRUE(debug.enabled());
  debug.box(engine::Mat4::identity(), {0, 1, 0}, {2, 3, 4}, {1, 0, 0, 0.25f});
  ASSERT_EQ(debug.boxes().size(), 1u);
  EXPECT_EQ(debug.boxes()[0].size.z, 4);
  eng().input().queueKey("f4", false);
  frames(1);
  EXPECT_TRUE(debug.boxes().empty()) << "gone at the frame's end";
  EXPECT_TRUE(debug.enabled());
  eng().input().queueKey("f4", true);
  frames(1);
  EXPECT_FALSE(debug.enabled());
}

}  // namespace

// Texture repeats set from a scene reach the renderer's material, copies included.

#include "game/world/texture_tiling.h"

#include <gtest/gtest.h>

#include "engine/render/mesh_renderer.h"
#include "game/game_fixture.h"

namespace {

using engine::Vec2;

class TextureTilingTest : public testing_support::GameFixture {};

// The expected numbers, 12.5 and 0.25, are exact in binary floating point, so comparing the
// vectors with == needs no tolerance.
TEST_F(TextureTilingTest, SetsTheMaterialsScaleAndOffsetForTheObjectAndItsCopies) {
  loadSceneJson(R"({"objects": [{"name": "Road", "components": [
      {"type": "MeshRenderer", "mesh": "box"},
      {"type": "TextureTiling", "scale": [1, 12.5], "offset": [0, 0.25]}]}]})");
  const engine::Material& m = obj("Road")->getComponent<engine::MeshRenderer>()->material();
  EXPECT_EQ(m.textureScale, (Vec2{1, 12.5f}));
  EXPECT_EQ(m.textureOffset, (Vec2{0, 0.25f}));

  engine::Object* copy = eng().instantiate(*obj("Road"));
  ASSERT_NE(copy, nullptr);
  // The copy gets a frame before it is read, whereas the original is read straight after the scene
  // loads.
  frames(1);
  const engine::Material& c = copy->getComponent<engine::MeshRenderer>()->material();
  // The copy must have a material of its own. If both objects shared one, the scale check below
  // would pass on the original's values alone.
  EXPECT_NE(&c, &m);
  EXPECT_EQ(c.textureScale, (Vec2{1, 12.5f}));
}

TEST_F(TextureTilingTest, WithoutARendererItSaysWhichObjectLacksOne) {
  loadSceneJson(R"({"objects": [{"name": "Bare", "components": [{"type": "TextureTiling", "scale": [2, 2]}]}]})");
  EXPECT_TRUE(logged("TextureTiling on /Bare: no MeshRenderer on the object")) << logText();
}

}  // namespace

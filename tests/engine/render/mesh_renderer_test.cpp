/*
 * Checks how a MeshRenderer's text fields and the changes code makes to its material and mesh live
 * side by side. Each test loads a small JSON scene through the fixture, fetches the component by
 * its object's path and compares what it draws with. Later field changes go through the type
 * registry's parse, which must touch only what the named field governs. Copying and a failed load
 * are covered the same way.
 */
#include "engine/render/mesh_renderer.h"

#include <gtest/gtest.h>

#include "engine/render/render_components.h"
#include "support/engine_fixture.h"

namespace {

using engine::Color;
using engine::MeshRenderer;

class MeshRendererTest : public testing_support::EngineFixture {
 protected:
  // Types must be registered before a test loads its scene, since the JSON refers to components by
  // name.
  MeshRendererTest() { engine::registerRenderComponents(eng().types()); }
  MeshRenderer& renderer(const std::string& path) { return *obj(path)->getComponent<MeshRenderer>(); }
};

TEST_F(MeshRendererTest, FieldsSeedTheMaterialAndLaterFieldChangesReachIt) {
  loadSceneJson(R"({"objects": [{"name": "Ball", "components": [
      {"type": "MeshRenderer", "mesh": "sphere", "color": [1, 0, 0, 1], "transparent": true}]}]})");
  MeshRenderer& r = renderer("Ball");
  EXPECT_EQ(r.sharedMesh(), engine::sharedPrimitive(engine::PrimitiveType::Sphere));
  EXPECT_EQ(r.material().color, (Color{1, 0, 0, 1}));
  EXPECT_TRUE(r.material().transparent);

  // Code fades the material; an unrelated field change (as a script's "set") keeps the fade.
  r.material().color.a = 0.25f;
  // Only "unlit" is parsed here. Seeding the whole material again from the fields would bring back
  // the alpha of 1 from the scene and lose the 0.25.
  eng().types().find("MeshRenderer")->field("unlit")->parse(r, "true");
  EXPECT_TRUE(r.material().unlit);
  EXPECT_FLOAT_EQ(r.material().color.a, 0.25f);
  // The colour field is written as a whole, so its alpha of 1 replaces the faded 0.25.
  eng().types().find("MeshRenderer")->field("color")->parse(r, "(0, 0, 1, 1)");
  EXPECT_EQ(r.material().color, (Color{0, 0, 1, 1}));

  // A mesh set by code stays until the shape field changes.
  auto own = std::make_shared<engine::Mesh>();
  r.setMesh(own);
  EXPECT_EQ(r.sharedMesh(), own);
  eng().types().find("MeshRenderer")->field("mesh")->parse(r, "box");
  EXPECT_EQ(r.sharedMesh(), engine::sharedPrimitive(engine::PrimitiveType::Box));
}

TEST_F(MeshRendererTest, CopiesGetMaterialsOfTheirOwn) {
  loadSceneJson(R"({"objects": [{"name": "Mark", "components": [
      {"type": "MeshRenderer", "mesh": "plane", "color": [1, 1, 1, 1]}]}]})");
  MeshRenderer& original = renderer("Mark");
  original.material().color = {0, 1, 0, 1};
  engine::Object* copy = eng().instantiate(*obj("Mark"));
  ASSERT_NE(copy, nullptr);
  auto* c = copy->getComponent<MeshRenderer>();
  EXPECT_NE(&c->material(), &original.material());
  // The green was set on the original's material, not on its colour field, so the copy starts from
  // the field's white.
  EXPECT_EQ(c->material().color, Color::white());
  EXPECT_EQ(c->sharedMesh(), engine::sharedPrimitive(engine::PrimitiveType::Plane));
}

TEST_F(MeshRendererTest, AnUnknownShapeStopsTheSceneLoadNamingIt) {
  writeSceneFile("Bad",
                 R"({"objects": [{"name": "Thing", "components": [{"type": "MeshRenderer", "mesh": "cube"}]}]})");
  EXPECT_FALSE(eng().loadSceneNow("Bad"));
  EXPECT_NE(logText().find("'cube' is no mesh shape"), std::string::npos) << logText();
  EXPECT_NE(logText().find("Thing"), std::string::npos) << logText();
}

}  // namespace

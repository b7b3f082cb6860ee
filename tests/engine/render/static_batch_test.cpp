/*
 * Loads a small JSON scene and checks which renderers StaticBatches merges, what the merged meshes
 * hold and how members drop out again. The fixture gathers the scene's renderers once; each test
 * hands them to build(), which reports the merged ones in `taken` and those given back in
 * `released`. The tests then change or withdraw members and call refresh() before they look at the
 * cells again, and `evicted` names the renderers that refresh() itself dropped.
 */
#include "engine/render/static_batch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "engine/physics/physics_components.h"
#include "engine/physics/physics_world.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/render_components.h"
#include "support/engine_fixture.h"

namespace {

using engine::MeshRenderer;
using engine::StaticBatches;
using engine::Vec3;

// A game component that moves its object every frame.
class Spin : public engine::Component {
 public:
  void onFrame() override { transform().rotate({0, 1, 0}); }
};

// Near the origin: two boxes of different colours (one mirrored), a box whose texture repeats, a
// road marking, and what must stay out: glass, a decal, a body's panel, a spinner's blade, an object that
// opts out of the static flag, and an object with no flag at all. One box stands far away.
const char* kScene = R"({"objects": [
  {"name": "City", "static": true, "children": [
    {"name": "Red", "position": [0, 0, 10], "components": [{"type": "MeshRenderer", "mesh": "box", "color": [1, 0, 0, 1]}]},
    {"name": "Green", "position": [3, 0, 10], "scale": [-1, 2, 1],
     "components": [{"type": "MeshRenderer", "mesh": "box", "color": [0, 1, 0, 1]}]},
    {"name": "Lit", "position": [6, 0, 10], "components": [{"type": "MeshRenderer", "mesh": "box", "unlit": true}]},
    {"name": "Road-Mark", "children": [{"name": "RoadMark", "position": [0, 0, 14],
       "components": [{"type": "MeshRenderer", "mesh": "plane", "color": [1, 1, 1, 1]}, {"type": "BoxCollider"}]}]},
    {"name": "Glass", "components": [{"type": "MeshRenderer", "mesh": "box", "transparent": true}]},
    {"name": "Paint", "components": [{"type": "MeshRenderer", "mesh": "plane", "decal": true}]},
    {"name": "Body", "components": [{"type": "RigidBody"}, {"type": "BoxCollider"}],
     "children": [{"name": "Panel", "components": [{"type": "MeshRenderer", "mesh": "box"}]}]},
    {"name": "Spinner", "components": [{"type": "Spin"}],
     "children": [{"name": "Blade", "components": [{"type": "MeshRenderer", "mesh": "box"}]}]},
    {"name": "Loose", "static": false,
     "children": [{"name": "Sign", "components": [{"type": "MeshRenderer", "mesh": "box"}]}]},
    {"name": "Far", "position": [500, 0, 500], "components": [{"type": "MeshRenderer", "mesh": "box"}]}]},
  {"name": "Free", "components": [{"type": "MeshRenderer", "mesh": "box"}]}]})";

class StaticBatchTest : public testing_support::EngineFixture {
 protected:
  // The component types are registered before the scene loads because the JSON refers to them by
  // name. `all` is collected last so that it holds the renderers the scene has just created.
  StaticBatchTest() {
    engine::registerRenderComponents(eng().types());
    engine::registerPhysicsComponents(eng().types());
    eng().types().add<Spin>("Spin");
    eng().addSystem(std::make_unique<engine::PhysicsWorld>(eng()));
    loadSceneJson(kScene);
    all = eng().findAllComponents<MeshRenderer>();
  }
  MeshRenderer& r(const std::string& path) { return *obj(path)->getComponent<MeshRenderer>(); }
  // A set of names makes the checks independent of merge order. Equal names would collapse into
  // one entry, so the scene's objects with renderers need distinct names.
  std::set<std::string> names(const std::vector<MeshRenderer*>& list) {
    std::set<std::string> out;
    for (auto* m : list) out.insert(m->object().name());
    return out;
  }
  // The cell holding the renderers near the origin.
  const StaticBatches::Cell& nearCell() {
    // The near objects sit at x 0 to 6 and Far at x 500, so 100 parts the two cells. The result
    // refers into `batches`, so the tests fetch it anew after a refresh.
    for (const auto& c : batches.cells())
      if (c.bounds.center.x < 100) return c;
    throw std::runtime_error("no cell near the origin");
  }
  size_t vertices(const StaticBatches::Cell& c) {
    size_t n = 0;
    for (const auto& g : c.groups) n += g.mesh->vertices().size();
    return n;
  }

  std::vector<MeshRenderer*> all, taken, released;
  StaticBatches batches;
};

TEST_F(StaticBatchTest, MergesStaticPassiveOpaqueRenderersPerCellAndLook) {
  batches.build(all, taken, released);
  // Panel, Blade and Sign are plain boxes; what keeps them out sits on their parent: a RigidBody,
  // a Spin and a cleared static flag. RoadMark shows that a BoxCollider alone does not exclude a
  // renderer.
  EXPECT_EQ(names(taken), (std::set<std::string>{"Red", "Green", "Lit", "RoadMark", "Far"}));
  EXPECT_TRUE(released.empty());
  ASSERT_EQ(batches.cells().size(), 2u);
  EXPECT_EQ(batches.mergedObjects(), 5);
  const auto& c = nearCell();
  EXPECT_EQ(c.objects, 4);
  // Lit boxes of two colours and a plane share one mesh; the unlit box has its own.
  ASSERT_EQ(c.groups.size(), 2u);
  // The order of the two groups is not assumed, so the lit one is picked by its material.
  const auto& lit = c.groups[0].material.unlit ? c.groups[1] : c.groups[0];
  const engine::Mesh& m = *lit.mesh;
  const size_t box = engine::sharedPrimitive(engine::PrimitiveType::Box)->vertices().size();
  const size_t plane = engine::sharedPrimitive(engine::PrimitiveType::Plane)->vertices().size();
  ASSERT_EQ(m.vertices().size(), 2 * box + plane);
  EXPECT_TRUE(lit.material.vertexColors);
  // The colours now live in the vertices, so the shared material has to be neutral white.
  EXPECT_EQ(lit.material.color, engine::Color::white());

  // Colours and transforms are in the vertices: the red box around (0, 0, 10), the green one
  // around (3, 0, 10) and twice as tall.
  for (size_t i = 0; i < box; ++i) {
    // This relies on Red's vertices coming first and Green's directly after, in scene order. A
    // unit box reaches 0.5 from its centre, so Red's z is 9.5 or 10.5, and Green's y, scaled by 2,
    // is 1 or -1.
    EXPECT_EQ(m.colors()[i], (engine::Color{1, 0, 0, 1}));
    EXPECT_NEAR(std::abs(m.vertices()[i].z - 10), 0.5f, 1e-5);
    EXPECT_EQ(m.colors()[box + i], (engine::Color{0, 1, 0, 1}));
    EXPECT_NEAR(std::abs(m.vertices()[box + i].y), 1.0f, 1e-5);
    EXPECT_NEAR(std::abs(m.vertices()[box + i].x - 3), 0.5f, 1e-5);
  }
  // Every merged triangle faces the way its normals point, the mirrored box's too (its
  // triangles are turned round).
  const auto& t = m.triangles();
  // The cross product of two edges gives the side a triangle faces, and a positive dot product
  // with its summed normals means both agree. A scale of -1 on one axis reverses the winding, so
  // Green would fail here if its indices were kept as they are.
  for (size_t i = 0; i + 2 < t.size(); i += 3) {
    const Vec3 a = m.vertices()[t[i]], b = m.vertices()[t[i + 1]], cc = m.vertices()[t[i + 2]];
    const Vec3 n = m.normals()[t[i]] + m.normals()[t[i + 1]] + m.normals()[t[i + 2]];
    ASSERT_GT(engine::dot(engine::cross(b - a, cc - a), n), 0) << "triangle " << i / 3;
  }
}

TEST_F(StaticBatchTest, TextureTilingGoesIntoTheTextureCoordinates) {
  // Tiling is set before build(), since it is baked in while merging: a coordinate of (1, 1)
  // becomes (2.5, 3.25).
  r("City/Red").material().textureScale = {2, 3};
  r("City/Red").material().textureOffset = {0.5f, 0.25f};
  batches.build(all, taken, released);
  const auto& c = nearCell();
  const auto& lit = c.groups[0].material.unlit ? c.groups[1] : c.groups[0];
  const auto& uv = lit.mesh->uv();
  const auto& own = engine::sharedPrimitive(engine::PrimitiveType::Box)->uv();
  for (size_t i = 0; i < own.size(); ++i) {
    EXPECT_FLOAT_EQ(uv[i].x, own[i].x * 2 + 0.5f);
    EXPECT_FLOAT_EQ(uv[i].y, own[i].y * 3 + 0.25f);
  }
  // The scale is back to 1 because the coordinates already contain it; keeping it would tile
  // twice.
  EXPECT_EQ(lit.material.textureScale, (engine::Vec2{1, 1}));
}

TEST_F(StaticBatchTest, SwitchedRenderersLeaveAndRejoinTheirCell) {
  batches.build(all, taken, released);
  const size_t before = vertices(nearCell());
  const size_t plane = engine::sharedPrimitive(engine::PrimitiveType::Plane)->vertices().size();
  MeshRenderer& mark = r("City/Road-Mark/RoadMark");
  std::vector<MeshRenderer*> evicted;

  EXPECT_TRUE(batches.leave(mark));
  // A renderer taken out through leave() is not reported as evicted, which is what lets it rejoin
  // later.
  batches.refresh(evicted);
  EXPECT_TRUE(evicted.empty());
  EXPECT_EQ(vertices(nearCell()), before - plane);
  EXPECT_EQ(nearCell().objects, 3);
  EXPECT_FALSE(batches.leave(mark)) << "already out";

  EXPECT_TRUE(batches.rejoin(mark));
  batches.refresh(evicted);
  EXPECT_EQ(vertices(nearCell()), before);
  EXPECT_FALSE(batches.rejoin(r("Free"))) << "never merged";
  EXPECT_FALSE(batches.leave(r("Free")));
}

TEST_F(StaticBatchTest, MovedRestyledOrUnflaggedRenderersLeaveForGood) {
  batches.build(all, taken, released);
  std::vector<MeshRenderer*> evicted;
  batches.refresh(evicted);
  EXPECT_TRUE(evicted.empty()) << "nothing changed";

  obj("City/Red")->transform().setPosition({0, 1, 10});
  r("City/Green").material().color = {0, 0, 1, 1};
  batches.refresh(evicted);
  EXPECT_EQ(names(evicted), (std::set<std::string>{"Red", "Green"}));
  EXPECT_EQ(nearCell().objects, 2);
  EXPECT_FALSE(batches.rejoin(r("City/Red"))) << "gone for good";

  evicted.clear();
  // The flag is cleared on the parent only, yet it takes every remaining member out, including Far
  // in the other cell.
  obj("City")->setStatic(false);
  batches.refresh(evicted);
  EXPECT_EQ(names(evicted), (std::set<std::string>{"Lit", "RoadMark", "Far"}));
  EXPECT_EQ(batches.mergedObjects(), 0);
}

TEST_F(StaticBatchTest, BuildingAgainGivesTheOldMembersBack) {
  batches.build(all, taken, released);
  std::vector<MeshRenderer*> taken2, released2;
  // An empty list merges nothing, so this build only hands back the earlier members and clears
  // their merged marks.
  batches.build({}, taken2, released2);
  EXPECT_EQ(names(released2), names(taken));
  EXPECT_TRUE(batches.cells().empty());
  for (auto* m : taken) EXPECT_FALSE(m->batchSlotInternal.merged);
}

}  // namespace

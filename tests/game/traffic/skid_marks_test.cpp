// The traffic cars' skid marks: the ring of points, the strips' edges, the mesh rebuilt from them
// after a frame with new points, and the wheels that feed it.

#include <gtest/gtest.h>

#include "engine/physics/wheel_collider.h"
#include "engine/render/mesh_renderer.h"
#include "game/game_fixture.h"
#include "game/traffic/saic_skidmarks.h"
#include "game/traffic/saic_wheel_collider.h"

namespace {

using engine::Vec3;

// The manager stands away from the origin so that its move there can be seen. The wheels hang two
// levels below the car, so the search for the controller has to pass a parent that has none.
const char* kManagerScene = R"({"objects": [
  {"name": "SkidMarks", "position": [4, 0, 2], "components": [
    {"type": "MeshRenderer", "mesh": "", "transparent": true, "vertexColors": true},
    {"type": "SAICSkidmarks"}]},
  {"name": "CarContainer", "children": [
    {"name": "Car", "components": [{"type": "RigidBody", "useGravity": false}, {"type": "SAICSmartAICar"}], "children": [
      {"name": "Wheels", "children": [
        {"name": "Left", "components": [{"type": "WheelCollider"}, {"type": "SAICWheelCollider"}]},
        {"name": "Right", "components": [{"type": "WheelCollider"}, {"type": "SAICWheelCollider"}]}]}]}]}]})";

class SkidMarksTest : public testing_support::GameFixture {
 protected:
  game::SAICSkidmarks& marks() { return *obj("SkidMarks")->getComponent<game::SAICSkidmarks>(); }
  game::SAICWheelCollider& wheel(const char* name) {
    return *obj(std::string("CarContainer/Car/Wheels/") + name)->getComponent<game::SAICWheelCollider>();
  }
  const engine::Mesh& mesh() { return *marks().mesh(); }
  // A contact on flat ground with its normal straight up. The slips carry a sign, as a wheel
  // braking backwards gives a negative one.
  static engine::WheelHit hit(float forward, float sideways, Vec3 point = {0, 0, 0}) {
    engine::WheelHit h;
    h.point = point;
    h.normal = {0, 1, 0};
    h.forwardSlip = forward;
    h.sidewaysSlip = sideways;
    return h;
  }
};

TEST_F(SkidMarksTest, TheManagerMovesToTheOriginAndDrawsIntoTheMeshOfItsRenderer) {
  loadSceneJson(kManagerScene);
  EXPECT_EQ(marks().skidmarks.size(), 1024u);
  frames(1);
  EXPECT_EQ(obj("SkidMarks")->transform().position().sqrMagnitude(), 0);
  EXPECT_EQ(obj("SkidMarks")->getComponent<engine::MeshRenderer>()->sharedMesh().get(), marks().mesh());
}

TEST_F(SkidMarksTest, IntensityIsClampedToOneAndANegativeOneAddsNothing) {
  loadSceneJson(kManagerScene);
  // The last argument is the index of the point to continue from, and -1 starts a new strip. The
  // intensity here is 1.2 + 0.1 = 1.3, which is stored as 1.
  EXPECT_EQ(marks().AddSkidMark({0, 0, 0}, {0, 1, 0}, 3.0f / 2.5f + 0.1f, -1), 0);
  EXPECT_FLOAT_EQ(marks().skidmarks[0].intensity, 1);
  // A refused point returns -1 and takes no slot, so a caller that keeps the result as its last
  // index starts a new strip with its next point.
  EXPECT_EQ(marks().AddSkidMark({0, 0, 1}, {0, 1, 0}, -0.01f, 0), -1);
  EXPECT_EQ(marks().numMarks, 1);
}

TEST_F(SkidMarksTest, TwoPointsAMetreApartMakeOneQuadOfTheMarksWidthAtTheSecondPoint) {
  loadSceneJson(kManagerScene);
  frames(1);
  const int first = marks().AddSkidMark({0, 0, 0}, {0, 1, 0}, 0.5f, -1);
  const int second = marks().AddSkidMark({0, 0, 1}, {0, 1, 0}, 0.8f, first);
  EXPECT_EQ(second, 1);
  const auto& p = marks().skidmarks[0];
  const auto& c = marks().skidmarks[1];
  // The strip runs along +z with the normal up, so its edges lie 0.1375 m to either side in x, and
  // both are lifted 0.02 m along the normal.
  const float half = 0.275f / 2;
  EXPECT_NEAR((c.posl - Vec3{-half, 0.02f, 1}).magnitude(), 0, 1e-6f);
  EXPECT_NEAR((c.posr - Vec3{half, 0.02f, 1}).magnitude(), 0, 1e-6f);
  // A single point has no direction and so no edges of its own. The second point supplies the
  // direction, and its edges are copied back to the first.
  EXPECT_NEAR((p.posl - c.posl).magnitude(), 0, 1e-6f) << "a strip's first edges sit at its second point";
  EXPECT_NEAR((p.posr - c.posr).magnitude(), 0, 1e-6f);
  EXPECT_FLOAT_EQ(c.tangent.w, 1);

  EXPECT_TRUE(mesh().vertices().empty()) << "the mesh waits for the end of the frame";
  frames(1);
  ASSERT_EQ(mesh().vertices().size(), 4u);
  // Vertices 0 and 1 belong to the earlier point and 2 and 3 to the later one, which is why the
  // alphas below come in pairs: 0.5 twice, then 0.8. The intensity goes into the alpha of a black
  // vertex colour.
  EXPECT_EQ(mesh().triangles(), (std::vector<uint32_t>{0, 2, 1, 2, 3, 1}));
  EXPECT_FLOAT_EQ(mesh().colors()[0].a, 0.5f);
  EXPECT_FLOAT_EQ(mesh().colors()[1].a, 0.5f);
  EXPECT_FLOAT_EQ(mesh().colors()[2].a, 0.8f);
  EXPECT_FLOAT_EQ(mesh().colors()[3].r, 0);
  EXPECT_EQ(mesh().uv()[3].x, 1);
  EXPECT_EQ(mesh().uv()[3].y, 1);
  EXPECT_EQ(mesh().normals().size(), 4u);
  EXPECT_EQ(mesh().tangents().size(), 4u);

  // The version changes with a rebuild, so an equal number after three frames shows that the mesh
  // was left alone.
  const uint64_t version = mesh().version();
  frames(3);
  EXPECT_EQ(mesh().version(), version) << "no new points, no rebuild";
}

TEST_F(SkidMarksTest, The1025thPointOverwritesSlotZeroAndTheQuadThatContinuedFromItVanishes) {
  loadSceneJson(kManagerScene);
  int last = -1;
  // Each point continues from the one before, which makes one strip of 1024 points and 1023 joins.
  // Without the join from slot 0 that leaves 1022 quads of six indices.
  for (int i = 0; i < 1024; ++i) last = marks().AddSkidMark({0, 0, static_cast<float>(i) * 0.5f}, {0, 1, 0}, 1, last);
  frames(1);
  // With the ring full, the point in slot 0 is the next to go: the quad from it is left out.
  EXPECT_EQ(mesh().triangles().size(), 6u * 1022);
  const Vec3 oldSlotOne = marks().skidmarks[1].posl;
  // The returned index goes on counting past the ring's size, and the slot is the index modulo
  // 1024: 1024 lands in slot 0. The count of quads stays at 1022, as slots 3 to 1023 give 1021 and
  // the new point gives one.
  EXPECT_EQ(marks().AddSkidMark({0, 0, 512}, {0, 1, 0}, 1, last), 1024);
  EXPECT_EQ(marks().skidmarks[0].lastIndex, 1023);
  frames(1);
  // Slot 0 now continues from 1023; slots 1 and 2 continued from points no longer in the ring.
  ASSERT_EQ(mesh().triangles().size(), 6u * 1022);
  // The first quad now joins slot 1023 to the new point in slot 0; none starts at the old slot 0.
  EXPECT_NEAR(mesh().vertices()[2].z, 512, 1e-4f);
  EXPECT_NEAR(mesh().vertices()[0].z, 1023 * 0.5f, 1e-4f);
  for (size_t q = 0; q < mesh().vertices().size(); q += 4)
    EXPECT_FALSE(mesh().vertices()[q + 2].z == oldSlotOne.z && mesh().vertices()[q].z == 0) << "quad " << q / 4;
}

TEST_F(SkidMarksTest, PointsOfTwoWheelsInterleaveAndEachQuadJoinsItsOwnWheelsPoints) {
  loadSceneJson(kManagerScene);
  frames(1);
  game::SAICWheelCollider& left = wheel("Left");
  game::SAICWheelCollider& right = wheel("Right");
  const Vec3 v{0, 0, 10};
  // The calls alternate, so the left wheel gets points 0, 2, 4 and the right wheel 1, 3, 5. Each
  // wheel passes on its own last index, so a point links two back rather than to its neighbour in
  // the ring.
  for (int i = 0; i < 3; ++i) {
    left.watch(hit(0.8f, 0, {-1, 0, static_cast<float>(i)}), v);
    right.watch(hit(0.8f, 0, {1, 0, static_cast<float>(i)}), v);
  }
  EXPECT_EQ(left.lastSkidmark, 4);
  EXPECT_EQ(right.lastSkidmark, 5);
  EXPECT_EQ(marks().skidmarks[4].lastIndex, 2);
  EXPECT_EQ(marks().skidmarks[5].lastIndex, 3);
  frames(1);
  // Two strips of three points give two quads each, four in all with four vertices apiece. The
  // strips lie at x = -1 and x = 1 and are far narrower than the gap, so the sign of x tells which
  // wheel a vertex belongs to.
  ASSERT_EQ(mesh().vertices().size(), 16u);
  for (size_t q = 0; q < 16; q += 4)
    for (size_t k = 1; k < 4; ++k)
      EXPECT_EQ(mesh().vertices()[q].x < 0, mesh().vertices()[q + k].x < 0) << "a quad across the two wheels";
}

TEST_F(SkidMarksTest, AWheelMarksOnlyWhileItSlidesAboveOneMetreASecond) {
  loadSceneJson(kManagerScene);
  frames(1);
  game::SAICWheelCollider& w = wheel("Left");
  const Vec3 v{0, 0, 10};
  struct Case {
    const char* name;
    float forward, sideways;
    Vec3 velocity;
    bool marks;
  };
  // Every limit is exclusive and slip counts by its size, not its sign: 0.5 forward, 0.25 sideways
  // or exactly 1 m/s leaves no mark, while -0.51 and -0.26 do.
  const Case cases[] = {{"forward 0.5", 0.5f, 0.25f, v, false},    {"forward 0.51", 0.51f, 0, v, true},
                        {"braking backwards", -0.51f, 0, v, true}, {"sideways 0.25", 0, 0.25f, v, false},
                        {"sideways 0.26", 0, -0.26f, v, true},     {"at 1 m/s", 0.9f, 0.9f, {0, 0, 1}, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int before = marks().numMarks;
    w.watch(hit(c.forward, c.sideways, {0, 0, 3}), c.velocity);
    EXPECT_EQ(marks().numMarks - before, c.marks ? 1 : 0);
    // A new point's index equals the number of marks before it. A step without a mark resets the
    // index to -1, so the next slide does not join up with the previous one. The slip amount
    // checked below is updated in either case.
    EXPECT_EQ(w.lastSkidmark, c.marks ? before : -1);
    EXPECT_FLOAT_EQ(w.wheelSlipAmountForward, std::fabs(c.forward));
  }
  // Two steps' travel ahead of the contact, lifted off the road; forward 3 gives 1.2 and more.
  w.watch(hit(3, 0.2f, {0, 0, 3}), v);
  // The index can serve as the slot here because only a few points have been added and the ring
  // has not wrapped. At 10 m/s two steps of 0.02 s are 0.4 m, which puts the point at z = 3.4.
  const auto& m = marks().skidmarks[static_cast<size_t>(w.lastSkidmark)];
  EXPECT_NEAR((m.pos - Vec3{0, 0.02f, 3 + 10 * 2 * 0.02f}).magnitude(), 0, 1e-5f);
  EXPECT_FLOAT_EQ(m.intensity, 1);
}

TEST_F(SkidMarksTest, AWheelTakesTheNearestCarControllerAboveItAndWithoutAManagerSaysSoOnce) {
  loadSceneJson(kManagerScene);
  frames(1);
  EXPECT_EQ(wheel("Left").carController.get(), obj("CarContainer/Car")->getComponent<sdk::city::SAICSmartAICar>());
  EXPECT_EQ(wheel("Left").carRigid.get(), obj("CarContainer/Car")->getComponent<engine::RigidBody>());
  EXPECT_EQ(wheel("Left").wheelCollider.get(),
            obj("CarContainer/Car/Wheels/Left")->getComponent<engine::WheelCollider>());
  EXPECT_EQ(wheel("Left").skidmarks.get(), &marks());
  // Checked before the second scene is loaded, because that one does write the line.
  EXPECT_EQ(logText().find("no skid-mark manager"), std::string::npos);

  loadSceneJson(R"({"objects": [{"name": "Car", "components": [{"type": "RigidBody"}, {"type": "SAICSmartAICar"}],
    "children": [{"name": "W1", "components": [{"type": "WheelCollider"}, {"type": "SAICWheelCollider"}]}]}]})");
  // Several frames run so that a message repeated per frame would raise the count above one.
  frames(3);
  EXPECT_EQ(
      logCount("SAICWheelCollider: no skid-mark manager (SAICSkidmarks) was found in the scene, so skid marks will not "
               "be drawn; drag the skid-mark manager's template object from the templates folder into the scene"),
      1u);
  EXPECT_FALSE(obj("Car/W1")->getComponent<game::SAICWheelCollider>()->skidmarks);
}

}  // namespace

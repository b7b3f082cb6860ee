// The instruments: the speedometer's needle, digits and layout, the test body that feeds it, and
// the five telemetry lines of the motorbike.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/physics/rigid_body.h"
#include "engine/physics/wheel_collider.h"
#include "engine/ui/gui.h"
#include "engine/ui/widgets.h"
#include "game/bike/bike_fixture.h"
#include "game/bike/motor_details.h"
#include "game/bike/motorbike_controller.h"
#include "game/bike/player_script.h"
#include "game/bike/speedo_meter_script.h"
#include "game/game_fixture.h"

namespace {

using engine::Rect;
using engine::Vec2;
using engine::Vec3;

// Keeps what the GUI pass draws.
class RecordingPainter : public engine::GuiPainter {
 public:
  struct Call {
    engine::Mat4 matrix;
    Rect rect;
    const engine::Texture* texture = nullptr;
    std::string text;  // labels only
    bool label = false;
  };
  std::vector<Call> calls;
  void drawTexture(const engine::Mat4& m, const Rect& r, const engine::Texture* t, engine::Color) override {
    calls.push_back({m, r, t, "", false});
  }
  void drawLabel(const engine::Mat4& m, const Rect& r, const std::string& text, const engine::GuiStyle&) override {
    calls.push_back({m, r, nullptr, text, true});
  }
};

void expectRect(const Rect& r, float x, float y, float w, float h) {
  EXPECT_NEAR(r.x, x, 1e-3f);
  EXPECT_NEAR(r.y, y, 1e-3f);
  EXPECT_NEAR(r.width, w, 1e-3f);
  EXPECT_NEAR(r.height, h, 1e-3f);
}

void expectNear(Vec3 a, Vec3 b, float tolerance) {
  EXPECT_NEAR(a.x, b.x, tolerance);
  EXPECT_NEAR(a.y, b.y, tolerance);
  EXPECT_NEAR(a.z, b.z, tolerance);
}

class InstrumentsTest : public testing_support::GameFixture {
 protected:
  InstrumentsTest() {
    namespace fs = std::filesystem;
    fs::create_directories(assetDir() / "textures");
    for (const char* t : {"speedo_dial.png", "speedo_needle.png"})
      fs::copy_file(fs::path(TT_DEFAULT_ASSET_DIR) / "textures" / t, assetDir() / "textures" / t);
    eng().gui().setPainter(&painter);
  }
  ~InstrumentsTest() override { eng().gui().setPainter(nullptr); }

  // The dial first, so that its GUI matrix would reach the test body's label if it could.
  void loadDial(bool playerRuns) {
    loadSceneJson(std::string(R"({"objects": [
      {"name": "Dial", "components": [{"type": "SpeedoMeterScript", "compassTexture": "speedo_dial.png",
        "needleTexture": "speedo_needle.png", "mySkin": {"fontSize": 22, "bold": true, "textColor": "#FFFFFF"}}]},
      {"name": "Body", "components": [{"type": "RigidBody", "useGravity": false},
        {"type": "PlayerScript", "enabled": )") +
                  (playerRuns ? "true" : "false") + "}]}]}");
  }
  game::SpeedoMeterScript& dial() { return *obj("Dial")->getComponent<game::SpeedoMeterScript>(); }
  game::PlayerScript& player() { return *obj("Body")->getComponent<game::PlayerScript>(); }
  engine::RigidBody& body() { return *obj("Body")->getComponent<engine::RigidBody>(); }
  // One frame of one physics step, drawing into a fresh record.
  void step(int n = 1) {
    for (int i = 0; i < n; ++i) {
      painter.calls.clear();
      frames(1, eng().time().fixedStep());
    }
  }
  void key(const std::string& name, bool down) { eng().input().queueKey(name, down); }
  // The needle's tip as drawn: the top middle of its rectangle seen through the GUI matrix.
  Vec2 needleTip() {
    const RecordingPainter::Call& needle = painter.calls.at(1);
    const Vec3 p = needle.matrix.transformPoint({dial().pivot.x, needle.rect.y, 0});
    return {p.x, p.y};
  }

  RecordingPainter painter;
};

TEST_F(InstrumentsTest, TheNeedleSweepsFromMinus120To120AndTheDigitsSpellTheSpeed) {
  loadDial(false);
  step();
  EXPECT_FLOAT_EQ(dial().maximumDegrees, 2.4f);
  ASSERT_EQ(dial().playerScript.get(), &player());
  struct Case {
    float speed, angle;
    int one, two, three;
    float tipX, tipY;  // direction of the drawn needle from the pivot (GUI y points down)
  };
  const float s = std::sqrt(3.0f) / 2;
  const Case cases[] = {
      {0, -120, 0, 0, 0, -s, 0.5f},  // down to the left
      {120, 0, 1, 2, 0, 0, -1},      // straight up
      {240, 120, 2, 4, 0, s, 0.5f},  // down to the right
      {57.8f, -62.2f, 0, 5, 7, -std::sin(62.2f * engine::kDeg2Rad), -std::cos(62.2f * engine::kDeg2Rad)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.speed);
    player().oldVelocity = c.speed;
    step();
    EXPECT_NEAR(dial().angle, c.angle, 1e-4f);
    EXPECT_EQ(dial().digitOne, c.one);
    EXPECT_EQ(dial().digitTwo, c.two);
    EXPECT_EQ(dial().digitThree, c.three);
    ASSERT_EQ(painter.calls.size(), 5u) << "dial, needle and three digits";
    const Vec2 tip = needleTip();
    const Vec2 pivot = dial().pivot;
    const float length = dial().needleRect.height * dial().yCenterPos;
    EXPECT_NEAR((tip.x - pivot.x) / length, c.tipX, 1e-3f);
    EXPECT_NEAR((tip.y - pivot.y) / length, c.tipY, 1e-3f);
    EXPECT_EQ(painter.calls[2].text, std::to_string(c.one));
    EXPECT_EQ(painter.calls[3].text, std::to_string(c.two));
    EXPECT_EQ(painter.calls[4].text, std::to_string(c.three));
  }
}

TEST_F(InstrumentsTest, TheLayoutIsFor800By480AndItsRectanglesFollowTheRealScreen) {
  eng().device().setScreen(800, 480, 160);
  loadDial(false);
  step();
  EXPECT_FLOAT_EQ(dial().pos.x, 120);
  EXPECT_FLOAT_EQ(dial().pos.y, 432);
  expectRect(dial().needleRect, 97.5f, 118.5f, 45, 141);
  EXPECT_NEAR(dial().pivot.x, 120.45f, 1e-3f);
  EXPECT_NEAR(dial().pivot.y, 235.53f, 1e-3f);
  expectRect(dial().compassRect, -23.5f, 90.9f, 287, 286);
  ASSERT_EQ(painter.calls.size(), 5u);
  EXPECT_FALSE(painter.calls[0].label);
  EXPECT_NE(painter.calls[0].texture, nullptr);
  expectRect(painter.calls[0].rect, -23.5f, 90.9f, 287, 286);
  expectRect(painter.calls[2].rect, 120 - 287 * 0.15f, 276.8f, 50, 22 * 1.3f);
  expectRect(painter.calls[3].rect, 120 - 287 * 0.05f, 276.8f, 50, 22 * 1.3f);
  expectRect(painter.calls[4].rect, 120 + 287 * 0.05f, 276.8f, 50, 22 * 1.3f);

  // On a screen twice the size the GUI is scaled by 2, and the rectangles are worked out from
  // the real screen on top of that.
  eng().device().setScreen(1600, 960, 160);
  player().oldVelocity = 0;
  step();
  expectRect(dial().compassRect, 240 - 143.5f, 42.9f - 864 + 960, 287, 286);
  const Vec3 corner = painter.calls[0].matrix.transformPoint({dial().compassRect.x, dial().compassRect.y, 0});
  expectNear(corner, {2 * 96.5f, 2 * 138.9f, 0}, 1e-2f);
  // The needle still turns about its own pivot, scaled with the rest: at -120 degrees its pivot
  // stays put and its tip points down to the left.
  const engine::Mat4& needle = painter.calls[1].matrix;
  const Vec2 pivot = dial().pivot;
  expectNear(needle.transformPoint({pivot.x, pivot.y, 0}), {2 * pivot.x, 2 * pivot.y, 0}, 1e-2f);
  const float length = dial().needleRect.height * dial().yCenterPos;
  const Vec2 tip = needleTip();
  EXPECT_NEAR(tip.x, 2 * (pivot.x - length * std::sqrt(3.0f) / 2), 1e-2f);
  EXPECT_NEAR(tip.y, 2 * (pivot.y + length / 2), 1e-2f);
}

TEST_F(InstrumentsTest, OneTapOfWPushesOnceAndHoldingUpPushesEveryFrame) {
  loadDial(true);
  step();
  // 1750 m/s² for one 0.02 s physics step.
  const float push = 1750 * eng().time().fixedStep();
  key("w", true);
  step(4);
  key("w", false);
  step(2);
  EXPECT_NEAR(body().velocity().magnitude(), push, 1e-2f);
  expectNear(body().velocity().normalized(), Vec3::forward(), 1e-4f);

  key("up", true);
  step(3);
  key("up", false);
  step(2);
  EXPECT_NEAR(body().velocity().magnitude(), 4 * push, 1e-2f);
}

TEST_F(InstrumentsTest, TheDialSpeedEasesTowardTheBodysSpeedCappedAt240) {
  loadDial(true);
  step();
  player().oldVelocity = 100;
  body().setVelocity({0, 0, 300});
  step();
  EXPECT_FLOAT_EQ(player().newVelocity, 240);
  // A fifth of the way in a 0.02 s frame (10 × the frame time).
  EXPECT_NEAR(player().oldVelocity, 100 + (240 - 100) * 0.2f, 1e-3f);
  body().setVelocity({0, 0, 50});
  frames(1, 0.2f);  // a long frame catches up fully
  EXPECT_NEAR(player().oldVelocity, 50, 1e-3f);
}

TEST_F(InstrumentsTest, AAndDTurnTheBodyAt100DegreesASecondAndTheHintStaysPut) {
  eng().device().setScreen(1600, 960, 160);
  loadDial(true);
  step();
  key("a", true);
  step(5);
  key("a", false);
  step();
  EXPECT_NEAR(testing_support::yawOf(obj("Body")->transform().rotation()), -10, 0.05f);
  key("right", true);
  step(10);
  key("right", false);
  step();
  EXPECT_NEAR(testing_support::yawOf(obj("Body")->transform().rotation()), 10, 0.05f);

  // The hint is drawn where it says, untouched by the dial's scaled GUI.
  const RecordingPainter::Call& hint = painter.calls.back();
  EXPECT_TRUE(hint.label);
  EXPECT_EQ(hint.text, "Tap W to shoot forward, Hold A or D to rotate sideways");
  expectRect(hint.rect, 115, 500, 100, 100);
  expectNear(hint.matrix.transformPoint({115, 500, 0}), {115, 500, 0}, 1e-4f);
}

class MotorDetailsTest : public testing_support::GameFixture {
 protected:
  void SetUp() override {
    std::string labels;
    for (const char* name : {"Velocity", "Lean", "Omega", "Steer", "Rear"})
      labels += std::string(labels.empty() ? "" : ",") + R"({"name": ")" + name +
                R"(", "components": [{"type": "UiRect"}, {"type": "Text"}]})";
    loadSceneJson(R"({"objects": [
      {"name": "Ground", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "size": [100, 1, 100]}]},
      {"name": "MotorcycleWRider", "position": [0, 20, 0], "components": [
        {"type": "RigidBody", "mass": 200, "useGravity": false}, {"type": "MotorbikeController"}],
       "children": [
        {"name": "WheelHolderForward", "position": [0, 0, 0.7],
         "children": [{"name": "WCollider", "components": [{"type": "WheelCollider", "radius": 0.35}]}]},
        {"name": "WheelHolderBack", "position": [0, 0, -0.7],
         "children": [{"name": "WCollider", "components": [{"type": "WheelCollider", "radius": 0.35}]}]}]},
      {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [)" +
                  labels + R"(]},
      {"name": "Telemetry", "components": [{"type": "MotorDetails"}]}]})");
    frames(1);
  }
  engine::Object& bike() { return *obj("MotorcycleWRider"); }
  engine::Text& text(const char* name) { return *obj(std::string("Canvas/") + name)->getComponent<engine::Text>(); }
};

TEST_F(MotorDetailsTest, SpeedAndLeanTurnRedPastTheirStrictLimits) {
  const engine::Color red{1, 0, 0, 1}, white{1, 1, 1, 1};
  struct Case {
    float speed, z;
    const char* velocity;
    bool velocityRed;
    float lean;
    bool leanRed;
  };
  const Case cases[] = {
      {46, 0, "Velocity [Km/h] : 92", true, 0, false},   {45, 320, "Velocity [Km/h] : 90", false, -40, false},
      {0, 319, "Velocity [Km/h] : 0", false, -41, true}, {12.25f, 40, "Velocity [Km/h] : 24.5", false, 40, false},
      {0, 41, "Velocity [Km/h] : 0", false, 41, true},   {0, 180, "Velocity [Km/h] : 0", false, -180, true},
  };
  const std::string leanLabel = "Lean Angle [deg] : ";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.z);
    bike().getComponent<engine::RigidBody>()->setVelocity({0, 0, c.speed});
    bike().transform().setRotation(engine::Quat::euler(0, 0, c.z));
    frames(1);
    EXPECT_EQ(text("Velocity").text, c.velocity);
    EXPECT_EQ(text("Velocity").color, c.velocityRed ? red : white);
    // The angle comes back from the orientation, to float precision.
    const std::string lean = text("Lean").text;
    ASSERT_EQ(lean.substr(0, leanLabel.size()), leanLabel);
    EXPECT_NEAR(std::stof(lean.substr(leanLabel.size())), c.lean, 1e-4f);
    EXPECT_EQ(text("Lean").color, c.leanRed ? red : white);
  }
  // The two either side of the bound read back whole.
  bike().transform().setRotation(engine::Quat::euler(0, 0, 320));
  frames(1);
  EXPECT_EQ(text("Lean").text, "Lean Angle [deg] : -40");
  bike().transform().setRotation(engine::Quat::euler(0, 0, 319));
  frames(1);
  EXPECT_EQ(text("Lean").text, "Lean Angle [deg] : -41");
}

TEST_F(MotorDetailsTest, ControlSteerAndRearGripLines) {
  bike().getComponent<game::MotorbikeController>()->controlAngle = 1.5f;
  obj("MotorcycleWRider/WheelHolderForward/WCollider")->getComponent<engine::WheelCollider>()->steerAngle = -12.5f;
  frames(1);
  EXPECT_EQ(text("Omega").text, "Control ω [rad⋅s−1] : 1.5");
  EXPECT_EQ(text("Steer").text, "Steer Angle [deg] : -12.5");
  // In the air the rear wheel has no ground hit, so no force.
  EXPECT_EQ(text("Rear").text, "Rear Grip Force [N] : 0");
  EXPECT_EQ(text("Omega").color, engine::Color::black()) << "only speed and lean are coloured";

  // On the ground the rear spring carries its share of the bike.
  bike().transform().setPosition({0, 0.3f, 0});
  bike().getComponent<engine::RigidBody>()->setUseGravity(true);
  runSeconds(2);
  engine::WheelHit hit;
  ASSERT_TRUE(
      obj("MotorcycleWRider/WheelHolderBack/WCollider")->getComponent<engine::WheelCollider>()->getGroundHit(hit));
  EXPECT_GT(hit.force, 500);
  EXPECT_EQ(text("Rear").text, "Rear Grip Force [N] : " + engine::formatGeneral(hit.force));
}

}  // namespace

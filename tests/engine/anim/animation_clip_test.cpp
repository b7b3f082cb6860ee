// Clips and controller files: sampling by time, and the one clear message for each kind of bad
// file.

#include "engine/anim/animation_clip.h"

#include <gmock/gmock.h>

#include "anim_fixture.h"
#include "engine/anim/animation_library.h"
#include "engine/anim/state_behaviour.h"

using engine::Quat;
using engine::Vec3;
using testing::HasSubstr;

namespace {

// A registered state behaviour with one float field. The cases use it twice: a curve on "weight"
// is accepted, since it is a float field, and the text "heavy" given as its value is refused.
class Marker : public engine::StateBehaviour {
 public:
  float weight = 0;
  static void describe(engine::TypeBuilder<Marker>& t) { t.field("weight", &Marker::weight); }
};
// A registered type that is a plain component. Its name is found, so the case using it gets past
// the lookup and fails on the kind of type, unlike "Nobody", which is not registered here and
// fails at the lookup.
class NotABehaviour : public engine::Component {};

// Adds the two types the JSON texts name and a parsing helper to the shared animation fixture.
class AnimationClipTest : public anim_test::AnimFixture {
 protected:
  // Registration has to come before a test parses anything, because the parser looks component
  // names up in the engine's type registry.
  AnimationClipTest() {
    eng().types().add<Marker>("Marker");
    eng().types().add<NotABehaviour>("NotABehaviour");
  }
  // Parses a clip that is expected to be good. A failure is recorded with the parser's message but
  // does not end the test, and the null pointer is still returned, so callers follow up with
  // ASSERT_TRUE before they use the result. The text itself must be well-formed JSON, since
  // nlohmann's parse throws otherwise.
  std::shared_ptr<const engine::AnimationClip> clip(const std::string& json) {
    std::string error;
    auto c = engine::parseAnimationClip(nlohmann::json::parse(json), "test", eng(), error);
    EXPECT_TRUE(c) << error;
    return c;
  }
};

TEST_F(AnimationClipTest, CurvesInterpolateAsAskedAndHoldTheirEnds) {
  // One curve for each way of interpolating. The first names none and turns out linear; the other
  // two ask for "step" and "smooth".
  auto c = clip(R"({"curves": [
      {"path": "", "property": "position", "keys": [{"time": 0, "value": [0, 0, 0]}, {"time": 2, "value": [10, -4, 2]}]},
      {"path": "A", "property": "scale", "interpolation": "step",
       "keys": [{"time": 0, "value": [1, 1, 1]}, {"time": 1, "value": [3, 3, 3]}]},
      {"path": "B", "property": "position", "interpolation": "smooth",
       "keys": [{"time": 0, "value": [0, 0, 0]}, {"time": 2, "value": [10, 0, 0]}]}]})");
  ASSERT_TRUE(c);
  // The file gives no "length", so it comes from the keys: the latest one, in the first and third
  // curves, is at 2.
  EXPECT_FLOAT_EQ(c->length, 2);  // the last key's time
  const auto& linear = c->curves[0];
  // 0.5 of 2 seconds is a quarter of the way, and a quarter of 10 is 2.5. In the next check 1.5 of
  // 2 is three quarters, and three quarters of -4 is -3.
  EXPECT_NEAR(linear.vectorAt(0.5f).x, 2.5f, 1e-5);
  EXPECT_NEAR(linear.vectorAt(1.5f).y, -3.0f, 1e-5);
  EXPECT_NEAR(linear.vectorAt(-1).x, 0, 1e-6);  // before the first key
  EXPECT_NEAR(linear.vectorAt(9).z, 2, 1e-6);   // after the last
  // A step curve keeps the earlier key's value right up to the next key and changes exactly on it:
  // 1 at 0.99, 3 at 1.0.
  EXPECT_FLOAT_EQ(c->curves[1].vectorAt(0.99f).x, 1);
  EXPECT_FLOAT_EQ(c->curves[1].vectorAt(1.0f).x, 3);
  // Smooth eases: slower than linear near a key, the same at the middle.
  EXPECT_LT(c->curves[2].vectorAt(0.2f).x, 1.0f);
  // Halfway between the keys the eased curve meets the straight line again: 5 of 10. At 0.2 the
  // straight line would give 1.0, which is the bound in the check before.
  EXPECT_NEAR(c->curves[2].vectorAt(1.0f).x, 5.0f, 1e-5);
}

TEST_F(AnimationClipTest, NormalisedTimeWrapsWhenLoopingAndHoldsTheEndOtherwise) {
  // The only key is at time 0, so the length of 4 can come only from the "length" member. The
  // curve has no "path" either, which the parser accepts.
  auto c = clip(R"({"length": 4, "curves": [{"property": "position", "keys": [{"time": 0, "value": [0, 0, 0]}]}]})");
  ASSERT_TRUE(c);
  struct Case {
    double normalized;
    bool loop;
    float clipTime;
  };
  // Looping keeps the fraction of the round and scales it by the length of 4: 1.25 leaves 0.25 and
  // gives 1, while -0.25 wraps backwards to 0.75 and gives 3. Without looping the time is held
  // between 0 and the length, so 1.475 and 7 both give 4 and -1 gives 0.
  for (const Case& k : {Case{0.25, true, 1}, Case{1.25, true, 1}, Case{2.5, true, 2}, Case{-0.25, true, 3},
                        Case{0.25, false, 1}, Case{1.475, false, 4}, Case{7, false, 4}, Case{-1, false, 0}})
    EXPECT_NEAR(c->timeAt(k.normalized, k.loop), k.clipTime, 1e-5) << k.normalized << (k.loop ? " looping" : "");
}

TEST_F(AnimationClipTest, EulerKeysComposeLikeTheEngineAndQuaternionKeysTakeTheShortWay) {
  // The quaternion keys are written x, y, z, w. The first has length 2, so it is the identity only
  // once normalised. The second is the negative of (0, 0.7071068, 0, 0.7071068), which stands for
  // the same turn of 90 degrees about y.
  auto c = clip(R"({"curves": [
      {"path": "E", "property": "rotation", "keys": [{"time": 0, "value": [20, 30, 40]}]},
      {"path": "Q", "property": "quaternion", "keys": [{"time": 0, "value": [0, 0, 0, 2]},
                                                       {"time": 1, "value": [0, -0.7071068, 0, -0.7071068]}]}]})");
  ASSERT_TRUE(c);
  // Three different angles are used so that a wrong order of the axes would show. The comparison
  // is by the angle between the rotations, not by their four numbers.
  const Quat e = c->curves[0].rotationAt(0), want = Quat::euler(20, 30, 40);
  EXPECT_NEAR(engine::angleBetween(e, want), 0, 1e-3);
  // The second key is +90 about y written on the far side; half-way is +45, not -135.
  const Vec3 mid = c->curves[1].rotationAt(0.5f).eulerAngles();
  // Blending the raw numbers towards the negated key would go the long way round. Taking the short
  // way gives half of 90 degrees.
  EXPECT_NEAR(mid.y, 45, 1e-2);
}

// Each bad file stops the scene that names it, with the file, the place in it and the reason.
TEST_F(AnimationClipTest, BadFilesNameTheFileThePlaceAndTheReason) {
  // A good clip file for the text in "ok" to name, so that nothing in that text is at fault.
  writeAnim("move.json", R"({"curves": [{"property": "position", "keys": [{"time": 0, "value": [0, 0, 0]}]}]})");
  // "file" is the controller the scene names, where "c.json" stands for the numbered file written
  // for the case. "message" is the text the log must contain; an empty one means that the scene
  // must load.
  struct Case {
    std::string file;
    std::string message;
  };
  // Members of a valid controller, without the outer braces. The last case adds them and then has
  // the scene name a file that does not exist, so the only error left is the missing file.
  const std::string ok = R"("layers": [{"states": [{"name": "A", "clip": "move.json"}]}])";
  const std::vector<std::pair<std::string, Case>> cases = {
      {"{\"layers\": [\n  {\"states\": [}]}", {"c.json", "anim/c.json: malformed JSON at line 2, column 15"}},
      {std::string(200, '[') + std::string(200, ']'),
       {"c.json", "anim/c.json: malformed JSON at line 1, column 65: nested deeper than 64 levels"}},
      {R"({"layer": []})", {"c.json", "anim/c.json: unknown member \"layer\""}},
      {R"({"layers": [{"states": [{"name": "A", "transitions": [{"to": "Nope", "exitTime": 1}]}]}]})",
       {"c.json", "anim/c.json: layers[0].states[0].transitions[0].to: no state \"Nope\" in this layer"}},
      {R"({"layers": [{"states": [{"name": "A", "transitions": [{"to": "A"}]}]}]})",
       {"c.json", "layers[0].states[0].transitions[0]: a transition needs conditions or an exit time"}},
      {R"({"parameters": [{"name": "S", "type": "float"}], "layers": [{"states": [{"name": "A"}],
          "anyState": [{"to": "A", "conditions": [{"parameter": "S", "is": true}]}]}]})",
       {"c.json", "layers[0].anyState[0].conditions[0].is: \"S\" is a float: test it with \"greater\" or \"less\""}},
      {R"({"layers": [{"states": [{"name": "A", "transitions": [{"to": "A", "conditions": [{"parameter": "X", "is": true}]}]}]}]})",
       {"c.json", "layers[0].states[0].transitions[0].conditions[0].parameter: no parameter \"X\""}},
      {R"({"layers": [{"states": [{"name": "A", "clip": "gone.json"}]}]})",
       {"c.json", "anim/c.json: layers[0].states[0].clip: no animation file anim/gone.json"}},
      {R"({"layers": [{"states": [{"name": "A", "clip": "../scenes/Test.json"}]}]})",
       {"c.json", "layers[0].states[0].clip: animation file name \"../scenes/Test.json\" must be a relative path"}},
      {R"({"layers": [{"states": [{"name": "A", "clip": {"curves": [{"property": "position",
          "keys": [{"time": 0, "value": [0, 0]}]}]}}]}]})",
       {"c.json", "layers[0].states[0].clip: curves[0].keys[0].value: expected a list of 3 numbers"}},
      {R"({"layers": [{"states": [{"name": "A", "clip": {"curves": [{"path": "../Other", "property": "scale",
          "keys": [{"time": 0, "value": [1, 1, 1]}]}]}}]}]})",
       {"c.json", "curves[0].path: a clip animates only the objects below its controller's"}},
      {R"({"layers": [{"states": [{"name": "A", "clip": {"curves": [{"component": "Marker", "field": "weight",
          "keys": [{"time": 0, "value": 1}]}]}}]}]})",
       {"c.json", ""}},  // a float field of a registered type is fine
      {R"({"layers": [{"states": [{"name": "A", "speed": 1e300}]}]})",
       {"c.json", "layers[0].states[0].speed: the number is out of range"}},
      {R"({"layers": [{"states": [{"name": "A", "behaviours": [{"type": "Marker", "weight": "heavy"}]}]}]})",
       {"c.json", "layers[0].states[0].behaviours[0]: weight: expected a number (a float field)"}},
      {R"({"layers": [{"states": [{"name": "A", "behaviours": [{"type": "NotABehaviour"}]}]}]})",
       {"c.json", "layers[0].states[0].behaviours[0]: NotABehaviour is not a state behaviour"}},
      {R"({"layers": [{"states": [{"name": "A", "behaviours": [{"type": "Nobody"}]}]}]})",
       {"c.json", "layers[0].states[0].behaviours[0].type: unknown component type \"Nobody\""}},
      {"{" + ok + "}", {"missing.json", "no animation file anim/missing.json"}},
  };
  // Raised before use, so the files are c1.json, c2.json and so on.
  int n = 0;
  for (const auto& [text, k] : cases) {
    // A new name each time: the library keeps what it read.
    const std::string file = "c" + std::to_string(++n) + ".json";
    // Written for the "missing.json" case too, though its scene does not name this file.
    writeAnim(file, text);
    // Swaps the placeholder for the real numbered name and leaves another name, such as
    // "missing.json", as it is.
    const std::string named = k.file == "c.json" ? file : k.file;
    std::string expected = k.message;
    // The 11 is the length of "anim/c.json". Messages that start at the place inside the file do
    // not hold this text and stay unchanged.
    if (auto at = expected.find("anim/c.json"); at != std::string::npos) expected.replace(at, 11, "anim/" + file);
    writeSceneFile(
        "S", R"({"objects": [{"name": "Rig", "components": [{"type": "AnimationController", "controller": ")" + named +
                 R"("}]}]})");
    // Without this, a message left from an earlier case could satisfy the search in a later one.
    eng().log().clearCaptured();
    const bool loaded = eng().loadSceneNow("S");
    // Must come before the failure checks: an empty text is found in any log, and this case has to
    // load.
    if (expected.empty()) {
      EXPECT_TRUE(loaded) << text << "\n" << logText();
      continue;
    }
    EXPECT_FALSE(loaded) << text;
    EXPECT_THAT(logText(), HasSubstr(expected)) << text;
    // The log must also lead back to the scene: the object, the component and the field that named
    // the controller, besides the place inside the file itself.
    EXPECT_THAT(logText(), HasSubstr("object /Rig, component AnimationController, field \"controller\"")) << text;
  }
}

TEST_F(AnimationClipTest, CurvesOnFieldsMustNameBoolOrFloatFields) {
  std::string error;
  // The component and the field both exist here, so what is refused is the kind of value the field
  // holds.
  auto bad = engine::parseAnimationClip(
      nlohmann::json::parse(R"({"curves": [{"component": "AnimationController", "field": "controller",
                                              "keys": [{"time": 0, "value": 1}]}]})"),
      "x", eng(), error);
  EXPECT_FALSE(bad);
  EXPECT_THAT(error, HasSubstr("curves[0].field: curves animate bool and float fields; "
                               "AnimationController.controller holds a value of kind \"controller file\""));
  // The same error string is passed again. The text looked for afterwards does not occur in the
  // first message, so a message left over from the first call could not pass the second check.
  auto readOnly = engine::parseAnimationClip(
      nlohmann::json::parse(R"({"curves": [{"component": "AnimationController", "field": "normalizedTime",
                                              "keys": [{"time": 0, "value": 1}]}]})"),
      "x", eng(), error);
  EXPECT_FALSE(readOnly);
  EXPECT_THAT(error, HasSubstr("AnimationController.normalizedTime is a read-only property"));
}

}  // namespace

// The animation controller through the engine's frame: states and their clips, parameters and
// transitions, cross-fades, state behaviours, root motion and its place in the frame.

#include <gmock/gmock.h>

#include "anim_fixture.h"
#include "engine/anim/state_behaviour.h"

using engine::Vec3;
using testing::ElementsAre;

namespace {

// The engine creates the behaviours from the controller file, so the tests hold no pointers to
// them and read their calls from this shared list. The fixture's constructor empties it, so
// entries do not carry over from one test to the next.
std::vector<std::string> gTrace;

// Records "enter:STATE" and "exit:STATE".
class Recorder : public engine::StateBehaviour {
 public:
  void onStateEnter(const engine::AnimationStateInfo& s) override { gTrace.push_back("enter:" + s.name); }
  void onStateExit(const engine::AnimationStateInfo& s) override { gTrace.push_back("exit:" + s.name); }
};

// Tells, on each enter, the fields the file gave it.
class Tally : public engine::StateBehaviour {
 public:
  std::string label;
  // The file gives this as a name, "Arm", which is resolved for the controller that owns the
  // behaviour: /One/Arm for one and /Two/Arm for the other.
  engine::Ref<engine::Object> target;
  static void describe(engine::TypeBuilder<Tally>& t) {
    t.field("label", &Tally::label).field("target", &Tally::target);
  }
  // Adds "label@path", or "label@none" when the target is not set.
  void onStateEnter(const engine::AnimationStateInfo&) override {
    gTrace.push_back(label + "@" + (target ? target->path() : "none"));
  }
};

// Holds the controller's root still while its state is current.
class HoldStill : public engine::StateBehaviour {
 public:
  // Changes the controller's own public switch, which the tests also set and read directly.
  // Leaving the state sets it to true whatever it was before the state was entered.
  void onStateEnter(const engine::AnimationStateInfo&) override { controller().applyRootMotion = false; }
  void onStateExit(const engine::AnimationStateInfo&) override { controller().applyRootMotion = true; }
};

// Writes the arm's position in the frame step and after the frame, when asked to.
class Mover : public engine::Component {
 public:
  // Both are off at first, so a Mover writes nothing until the scene file or a test turns one on.
  bool inFrame = false, afterwards = false;
  static void describe(engine::TypeBuilder<Mover>& t) {
    t.field("inFrame", &Mover::inFrame).field("afterwards", &Mover::afterwards);
  }
  // Runs before the controller writes its pose, so a curve on the arm's position overwrites this
  // value.
  void onFrame() override {
    if (inFrame) arm().setLocalPosition({100, 100, 100});
  }
  // Runs after the pose is written, so this value is the one left at the end of the frame.
  void afterFrame() override {
    if (afterwards) arm().setLocalPosition({7, 7, 7});
  }
  // Dereferences the lookup unchecked: the object must have a child named "Arm" when either switch
  // is on.
  engine::Transform& arm() { return *transform().find("Arm"); }
};

// Target for curves on component fields, with one field of each kind that a curve can drive.
class Gauge : public engine::Component {
 public:
  float level = 0;
  bool lit = false;
  static void describe(engine::TypeBuilder<Gauge>& t) { t.field("level", &Gauge::level).field("lit", &Gauge::lit); }
};

// The arm moves along x from 0 to 10 in 1 s.
const char* kSlide =
    R"({"length": 1, "curves": [{"path": "Arm", "property": "position",
        "keys": [{"time": 0, "value": [0, 0, 0]}, {"time": 1, "value": [10, 0, 0]}]}]})";

// Registers the types the controller files name and offers short access to the arm, the child that
// most clips here move.
class AnimationControllerTest : public anim_test::AnimFixture {
 protected:
  // Clears the trace before the test body runs, and writes slide.json so that a test's own
  // controller can name it.
  AnimationControllerTest() {
    gTrace.clear();
    eng().types().add<Recorder>("Recorder");
    eng().types().add<HoldStill>("HoldStill");
    eng().types().add<Tally>("Tally");
    eng().types().add<Mover>("Mover");
    eng().types().add<Gauge>("Gauge");
    writeAnim("slide.json", kSlide);
  }
  // Reads the arm's local position, so it needs a loaded scene with an "Arm" below "Rig".
  Vec3 arm() { return obj("Rig/Arm")->transform().localPosition(); }
};

TEST_F(AnimationControllerTest, PlaysTheDefaultStateLoopingOrHoldingItsLastKeyAndScriptsReadIt) {
  // The default state is listed second, so it cannot be picked just by being first. Only "Spin"
  // loops; the flag is on the state, as slide.json itself sets none.
  writeAnim("c.json", R"({"parameters": [{"name": "BackToBike", "type": "bool", "default": true},
                                          {"name": "Speed", "type": "float", "default": 2.5}],
      "layers": [{"defaultState": "Slide", "states": [{"name": "Spin", "clip": "slide.json", "loop": true},
                                                      {"name": "Slide", "clip": "slide.json"}]}]})");
  loadRig("c.json");
  EXPECT_EQ(prop("state"), "Slide");  // before the first pass: the default state
  frames(1);
  EXPECT_NEAR(arm().x, 0, 1e-5);  // the first pass shows the start
  // The first pass showed time 0, so these 30 frames are 30 advances. At 60 frames a second that
  // is 0.5 s of a 1 s clip, and x is 5.
  frames(30);
  EXPECT_NEAR(arm().x, 5, 1e-3);
  EXPECT_EQ(prop("normalizedTime"), "0.5");
  frames(60);
  EXPECT_NEAR(arm().x, 10, 1e-5);  // held past the end
  // The pose stops at the last key but the time goes on counting: 91 frames are 90 advances, or
  // 1.5 lengths.
  EXPECT_NEAR(rig().normalizedTime(), 1.5f, 1e-3);
  rig().play("Spin", -1, 0.0f);
  frames(76);  // 75 advances: 1.25 rounds
  EXPECT_EQ(prop("state"), "Spin");
  // The pass that enters "Spin" shows its start, and the other 75 frames make 1.25 rounds. The
  // wrapped quarter gives 2.5; held at the end it would be 10.
  EXPECT_NEAR(arm().x, 2.5f, 1e-3);
  EXPECT_EQ(prop("parameters"), "BackToBike=true, Speed=2.5");
  rig().setBool("BackToBike", false);
  rig().setFloat("Speed", 7);
  EXPECT_EQ(prop("parameters"), "BackToBike=false, Speed=7");
  EXPECT_FALSE(rig().getBool("BackToBike"));
  EXPECT_FLOAT_EQ(rig().getFloat("Speed"), 7);
}

// A rider's controller asks for its turn state every frame with a start that encodes the lean.
TEST_F(AnimationControllerTest, CrossFadeToThePlayingStateKeepsItOrMovesItToTheStartAsked) {
  writeAnim("c.json", R"({"layers": [{"states": [{"name": "Turn", "clip": "slide.json"}]}]})");
  loadRig("c.json");
  frames(31);
  // Asking for the state that is already playing, without a start, must neither restart it nor
  // begin a fade. The time goes from 0.5 after 31 frames to 0.5 + 6/60 = 0.6.
  for (int i = 0; i < 6; ++i) {
    rig().crossFade("Turn", 0.3f);
    frames(1);
  }
  EXPECT_NEAR(rig().normalizedTime(), 0.6f, 1e-3);  // went on playing
  EXPECT_FALSE(rig().inTransition());
  // The starts go up and down, so the time has to follow backwards as well as forwards.
  for (float start : {0.25f, 0.3f, 0.9f, 0.1f}) {
    rig().crossFade("Turn", 0.05f, 0, start);
    frames(1);
    EXPECT_NEAR(arm().x, start * 10, 1e-4) << start;  // the pose follows at once
    // The pass that takes the request shows the start itself and does not add a frame's advance to
    // it.
    EXPECT_NEAR(rig().normalizedTime(), start, 1e-6);
  }
  // 59/40 is 1.475, past the end of a state that does not loop. The pose is held at the last key,
  // 10, while the time still reads 1.475.
  rig().crossFade("Turn", 0.05f, 0, 59.0f / 40.0f);  // a lean past 40 degrees
  frames(1);
  EXPECT_NEAR(arm().x, 10, 1e-5);
  EXPECT_NEAR(rig().normalizedTime(), 59.0f / 40.0f, 1e-6);
}

TEST_F(AnimationControllerTest, TheLastRequestOfAFrameWinsAndBehavioursHearExitBeforeEnter) {
  writeAnim("c.json", R"({"layers": [{"states": [
      {"name": "A", "clip": "slide.json", "behaviours": [{"type": "Recorder"}]},
      {"name": "B", "clip": "slide.json", "behaviours": [{"type": "Recorder"}]},
      {"name": "C", "clip": "slide.json", "behaviours": [{"type": "Recorder"}]}]}]})");
  loadRig("c.json");
  EXPECT_TRUE(gTrace.empty());  // entered in the first pass, not on load
  frames(1);
  EXPECT_THAT(gTrace, ElementsAre("enter:A"));
  // Both requests come before the same pass, so the later one replaces the first and "B" is
  // neither entered nor left.
  rig().crossFade("B", 0.3f);
  rig().crossFade("C", 0.1f, -1, 0.5f);
  EXPECT_EQ(prop("state"), "A");  // requests wait for the pass
  frames(1);
  EXPECT_THAT(gTrace, ElementsAre("enter:A", "exit:A", "enter:C"));
  EXPECT_EQ(prop("state"), "C");
  // The start of 0.5 given with the winning request is where "C" begins.
  EXPECT_NEAR(rig().normalizedTime(), 0.5f, 1e-6);
  // The fade into "C" lasts 0.1 of a 1 s clip, six frames, and only one has passed, so this cut
  // arrives in the middle of it.
  rig().play("B");
  frames(1);
  EXPECT_THAT(gTrace, ElementsAre("enter:A", "exit:A", "enter:C", "exit:C", "enter:B"));
  EXPECT_FALSE(rig().inTransition());  // a cut ends the fade from A
}

TEST_F(AnimationControllerTest, EachControllerGetsItsOwnBehavioursWithTheFilesFieldValues) {
  writeAnim("c.json", R"({"layers": [{"states": [
      {"name": "A", "behaviours": [{"type": "Tally", "label": "seen", "target": "Arm"}]}]}]})");
  // Two objects share one controller file. Each needs its own behaviour, with "Arm" found below
  // its own object.
  loadSceneJson(R"({"objects": [
      {"name": "One", "components": [{"type": "AnimationController", "controller": "c.json"}], "children": [{"name": "Arm"}]},
      {"name": "Two", "components": [{"type": "AnimationController", "controller": "c.json"}], "children": [{"name": "Arm"}]}]})");
  frames(3);
  // Three frames give one entry for each object: staying in a state does not enter it again.
  EXPECT_THAT(gTrace, ElementsAre("seen@/One/Arm", "seen@/Two/Arm"));
}

TEST_F(AnimationControllerTest, TransitionsFollowTheirConditionsAndWaitForTheirExitTime) {
  // No default state is named, so the first one, "Bike", is where the layer starts. The
  // transitions give no "fade", and the checks below see the new state in the pass that takes
  // them.
  writeAnim("c.json", R"({"parameters": [{"name": "BackToBike", "type": "bool", "default": true},
                                          {"name": "Speed", "type": "float"}],
      "layers": [{"states": [
          {"name": "Bike", "transitions": [{"to": "Rider", "conditions": [{"parameter": "BackToBike", "is": false}]}]},
          {"name": "Rider", "clip": "slide.json",
           "transitions": [{"to": "Bike", "exitTime": 1, "conditions": [{"parameter": "BackToBike", "is": true}]}]},
          {"name": "Fast", "behaviours": [{"type": "Recorder"}],
           "transitions": [{"to": "Bike", "conditions": [{"parameter": "Speed", "less": 1}]}]}],
        "anyState": [{"to": "Fast", "conditions": [{"parameter": "Speed", "greater": 5}]}]}]})");
  loadRig("c.json");
  // With the default of true the condition "is false" does not hold, so the controller stays where
  // it is.
  frames(5);
  EXPECT_EQ(prop("state"), "Bike");
  rig().setBool("BackToBike", false);
  frames(1);
  EXPECT_EQ(prop("state"), "Rider");
  // Rider was entered at time 0 in the pass before, so these frames bring it to 20/60 of its clip.
  frames(20);
  rig().setBool("BackToBike", true);
  // 50/60 is about 0.83. The condition already holds, but the exit time of 1 is not reached.
  frames(30);
  EXPECT_EQ(prop("state"), "Rider");  // the move runs to its end first
  // 65/60 is past 1, so now both the condition and the exit time are met.
  frames(15);
  EXPECT_EQ(prop("state"), "Bike");
  rig().setFloat("Speed", 6);
  // Speed stays above 5 for ten passes, so the any-state condition goes on holding after Fast is
  // entered. A restart would add further entries to the trace.
  frames(10);
  EXPECT_EQ(prop("state"), "Fast");
  EXPECT_THAT(gTrace, ElementsAre("enter:Fast"));  // any-state transitions never restart their own state
  // 1 is neither above 5 nor below 1, so no transition applies.
  rig().setFloat("Speed", 1);                      // not less than 1
  frames(2);
  EXPECT_EQ(prop("state"), "Fast");
  rig().setFloat("Speed", 0.5f);
  frames(1);
  EXPECT_EQ(prop("state"), "Bike");
}

TEST_F(AnimationControllerTest, ACrossFadeBlendsThePosesAndAnInterruptionStartsFromTheBlend) {
  // Both clips place and turn the arm, but only High scales it, which shows how a fade treats
  // something that one side does not animate.
  writeAnim("c.json", R"({"layers": [{"states": [
      {"name": "Low", "clip": {"length": 1, "curves": [
          {"path": "Arm", "property": "position", "keys": [{"time": 0, "value": [0, 0, 0]}]},
          {"path": "Arm", "property": "rotation", "keys": [{"time": 0, "value": [0, 0, 0]}]}]}},
      {"name": "High", "clip": {"length": 1, "curves": [
          {"path": "Arm", "property": "position", "keys": [{"time": 0, "value": [10, 0, 0]}]},
          {"path": "Arm", "property": "rotation", "keys": [{"time": 0, "value": [0, 90, 0]}]},
          {"path": "Arm", "property": "scale", "keys": [{"time": 0, "value": [3, 3, 3]}]}]}}]}]})");
  loadRig("c.json");
  frames(1);
  rig().crossFade("High", 1.0f);  // a whole length of High: 1 s
  frames(1);
  // The pass that starts the fade gives High no weight yet. The state reported is already the one
  // being faded to.
  EXPECT_NEAR(arm().x, 0, 1e-5);
  EXPECT_TRUE(rig().inTransition());
  EXPECT_EQ(prop("state"), "High");
  frames(30);
  const engine::Transform& t = obj("Rig/Arm")->transform();
  // After 30 more frames the fade is half done: x is halfway from 0 to 10, the turn halfway from 0
  // to 90, and the scale halfway from the object's own 1 to 3.
  EXPECT_NEAR(arm().x, 5, 1e-3);
  EXPECT_NEAR(t.localEulerAngles().y, 45, 0.05);
  EXPECT_NEAR(t.localScale().x, 2, 1e-3);  // Low leaves the scale as it was: 1
  // Asked for in the middle of the first fade. The new fade starts from the blended pose, x = 5,
  // not from High's 10.
  rig().crossFade("Low", 1.0f);
  frames(1);
  EXPECT_NEAR(arm().x, 5, 1e-3);  // no jump
  frames(30);
  // Halfway from the blended 5 to Low's 0.
  EXPECT_NEAR(arm().x, 2.5f, 1e-3);
  frames(30);
  EXPECT_NEAR(arm().x, 0, 1e-4);
  // Low has no scale curve, so the scale goes back to the value the object had before High was
  // blended in.
  EXPECT_NEAR(t.localScale().x, 1, 1e-4);
  EXPECT_FALSE(rig().inTransition());
}

// The garage camera: a move out of a state that writes nothing starts where something else (the
// orbit) left the object, not at the clip's first key.
TEST_F(AnimationControllerTest, AFadeOutOfAStateWithoutAClipStartsWhereTheObjectIs) {
  // Rest has no clip, so there is no pose of its own to fade from.
  writeAnim("c.json", R"({"parameters": [{"name": "Go", "type": "bool"}],
      "layers": [{"defaultState": "Rest", "states": [
        {"name": "Rest", "transitions": [{"to": "Slide", "fade": 1, "conditions": [{"parameter": "Go", "is": true}]}]},
        {"name": "Slide", "clip": "slide.json"}]}]})");
  loadRig("c.json");
  frames(2);
  // Stands for whatever else moves the object while the controller rests.
  obj("Rig/Arm")->transform().setLocalPosition({4, 2, 0});
  frames(1);
  EXPECT_NEAR(arm().x, 4, 1e-5);  // the resting state writes nothing
  rig().setBool("Go", true);
  frames(1);
  // The fade begins in this pass, so the object still counts fully. The clip's first key would put
  // x at 0.
  EXPECT_NEAR(arm().x, 4, 1e-4);  // no jump to the clip's first key
  EXPECT_NEAR(arm().y, 2, 1e-4);
  frames(30);  // half-way: the clip shows 5, the fade is half done
  // Half of the start and half of the clip: x is 0.5 * 4 + 0.5 * 5 = 4.5, and y is 0.5 * 2 + 0.5 *
  // 0 = 1.
  EXPECT_NEAR(arm().x, 4.5f, 1e-3);
  EXPECT_NEAR(arm().y, 1, 1e-3);
  frames(30);
  // After 60 advances the fade and the clip both end, and only the clip's last key is left.
  EXPECT_NEAR(arm().x, 10, 1e-4);
  EXPECT_NEAR(arm().y, 0, 1e-4);
}

TEST_F(AnimationControllerTest, RootMotionMovesTheObjectOnlyWhileApplied) {
  // Walks 2 m forward a round; the object faces +x.
  writeAnim("walk.json", R"({"length": 1, "loop": true, "curves": [{"property": "position",
      "keys": [{"time": 0, "value": [0, 0, 0]}, {"time": 1, "value": [0, 0, 2]}]}]})");
  // Both states play the same clip, so the behaviour on "Still" is what makes the difference
  // between them.
  writeAnim("c.json", R"({"layers": [{"states": [{"name": "Walk", "clip": "walk.json"},
      {"name": "Still", "clip": "walk.json", "behaviours": [{"type": "HoldStill"}]}]}]})");
  // Turned 90 degrees about y, the clip's forward z becomes the world's x. The motion must follow
  // the object's facing for x to change and z to stay 0.
  loadRig("c.json", "", R"("position": [1, 0, 0], "rotation": [0, 90, 0],)");
  frames(31);
  EXPECT_NEAR(rigPos().x, 1, 1e-6);  // off: the object stays
  EXPECT_NEAR(rigPos().z, 0, 1e-6);
  rig().applyRootMotion = true;
  // 1.5 rounds of 2 m add 3 m to the starting 1. The clip falls back from 2 to 0 when it wraps,
  // and that step must not be applied as a move backwards.
  frames(90);  // 1.5 rounds
  EXPECT_NEAR(rigPos().x, 4, 1e-3);
  EXPECT_NEAR(rigPos().z, 0, 1e-3);
  // A behaviour switches it off while its state is current and on again when it is left.
  rig().play("Still");
  // A full round of the clip passes without moving the object, because entering the state turned
  // root motion off.
  frames(60);
  EXPECT_FALSE(rig().applyRootMotion);
  EXPECT_NEAR(rigPos().x, 4, 1e-3);
  rig().play("Walk");
  // Leaving "Still" turns root motion on again. The first of these frames shows the start and the
  // other 30 walk half a round, 1 m, from 4 to 5.
  frames(31);
  EXPECT_TRUE(rig().applyRootMotion);
  EXPECT_NEAR(rigPos().x, 5, 1e-3);
}

TEST_F(AnimationControllerTest, RootRotationTurnsTheObjectAndAPlacingClipSetsItsPose) {
  // "Place" sets "rootMotion" to false, so its keys are the object's pose itself and not a motion
  // to add to where it stands.
  writeAnim("c.json", R"({"layers": [{"states": [
      {"name": "Turn", "clip": {"length": 1, "curves": [{"property": "rotation",
          "keys": [{"time": 0, "value": [0, 0, 0]}, {"time": 1, "value": [0, 90, 0]}]}]}},
      {"name": "Place", "clip": {"length": 1, "rootMotion": false, "curves": [{"property": "position",
          "keys": [{"time": 0, "value": [5, 1, -3]}, {"time": 1, "value": [5, 1, 7]}]}]}}]}]})");
  loadRig("c.json", "", R"("rotation": [0, 30, 0],)");
  rig().applyRootMotion = true;
  // 70 frames run past the end of the 1 s clip. The turn stops at 90 and is added to the starting
  // 30, giving 120.
  frames(70);
  EXPECT_NEAR(obj("Rig")->transform().localEulerAngles().y, 120, 0.05);
  rig().applyRootMotion = false;
  rig().play("Place");
  frames(31);
  EXPECT_NEAR(rigPos().x, 5, 1e-4);
  // Half of the clip has played, so z is halfway from -3 to 7. The position is written although
  // applyRootMotion is off, unlike in the walking clip above.
  EXPECT_NEAR(rigPos().z, 2, 1e-3);
}

TEST_F(AnimationControllerTest, ThePoseIsWrittenAfterTheFrameStepAndBeforeAfterFrame) {
  writeAnim("c.json", R"({"layers": [{"states": [{"name": "Hold", "clip": {"curves": [
      {"path": "Arm", "property": "position", "keys": [{"time": 0, "value": [1, 2, 3]}]}]}}]}]})");
  // The extra text goes into the list of the rig's components, so the Mover sits on the same
  // object as the controller.
  loadRig("c.json", R"(, {"type": "Mover", "inFrame": true})");
  auto* mover = obj("Rig")->getComponent<Mover>();
  frames(1);
  EXPECT_EQ(arm(), Vec3(1, 2, 3));  // the frame step's write is overwritten
  mover->afterwards = true;
  frames(1);
  EXPECT_EQ(arm(), Vec3(7, 7, 7));  // after the frame has the last word
  mover->afterwards = false;
  rig().setEnabled(false);
  frames(3);
  // With the controller disabled and "afterwards" off, the Mover's write in the frame step is the
  // last one.
  EXPECT_EQ(arm(), Vec3(100, 100, 100));  // disabled: writes nothing
  // Turned off before the controller comes back, so the value checked next can only come from the
  // controller.
  mover->inFrame = false;
  rig().setEnabled(true);
  frames(1);
  EXPECT_EQ(arm(), Vec3(1, 2, 3));
}

TEST_F(AnimationControllerTest, ADisabledControllerKeepsItsStateTimeAndParameters) {
  writeAnim("c.json", R"({"parameters": [{"name": "Go", "type": "bool"}], "layers": [{"states": [
      {"name": "Wait", "clip": "slide.json", "transitions": [{"to": "Away", "conditions": [{"parameter": "Go", "is": true}]}]},
      {"name": "Away"}]}]})");
  loadRig("c.json");
  frames(31);
  rig().setEnabled(false);
  // A further 0.5 s goes by, but the time stays at the 0.5 reached before, and so does the arm.
  frames(30);
  EXPECT_NEAR(rig().normalizedTime(), 0.5f, 1e-3);
  EXPECT_NEAR(arm().x, 5, 1e-3);
  // A parameter can be set while the controller is disabled. The value is kept, but the transition
  // waits for the first pass after it is enabled again.
  rig().setBool("Go", true);
  frames(5);
  EXPECT_EQ(prop("state"), "Wait");
  rig().setEnabled(true);
  frames(1);
  EXPECT_EQ(prop("state"), "Away");
}

TEST_F(AnimationControllerTest, CurvesDriveFloatAndBoolFieldsAndTheComponentSwitch) {
  // "enabled" is not among the fields Gauge describes: a curve can also drive the component's own
  // switch.
  writeAnim("c.json", R"({"layers": [{"states": [{"name": "Show", "clip": {"length": 1, "curves": [
      {"path": "Arm", "component": "Gauge", "field": "level", "keys": [{"time": 0, "value": 0}, {"time": 1, "value": 1}]},
      {"path": "Arm", "component": "Gauge", "field": "lit", "keys": [{"time": 0, "value": false}, {"time": 0.5, "value": true}]},
      {"path": "Arm", "component": "Gauge", "field": "enabled", "keys": [{"time": 0, "value": true}, {"time": 0.75, "value": false}]}]}}]}]})");
  // Written out in full because the child needs a Gauge as well.
  loadSceneJson(R"({"objects": [{"name": "Rig", "components": [{"type": "AnimationController", "controller": "c.json"}],
      "children": [{"name": "Arm", "components": [{"type": "Gauge"}]}]}]})");
  auto* g = obj("Rig/Arm")->getComponent<Gauge>();
  // The first frame shows time 0 and the other 15 advance a quarter of a second. The level follows
  // in a straight line, while the bool waits for its key at 0.5.
  frames(16);
  EXPECT_NEAR(g->level, 0.25f, 1e-3);
  EXPECT_FALSE(g->lit);
  // 30 advances reach 0.5, the time of the "lit" key. The switch changes only at 0.75.
  frames(15);
  EXPECT_TRUE(g->lit);
  EXPECT_TRUE(g->enabled());
  // 50 advances are about 0.83 s, past the key that turns the component off.
  frames(20);
  EXPECT_FALSE(g->enabled());
}

TEST_F(AnimationControllerTest, AnUpperLayerOverridesWhatItAnimatesByItsWeight) {
  // The upper layer also animates the scale, which the base layer leaves alone.
  writeAnim("c.json", R"({"layers": [
      {"states": [{"name": "Base", "clip": {"curves": [
          {"path": "Arm", "property": "position", "keys": [{"time": 0, "value": [0, 4, 0]}]}]}}]},
      {"weight": 0.5, "states": [{"name": "Over", "clip": {"curves": [
          {"path": "Arm", "property": "position", "keys": [{"time": 0, "value": [10, 4, 0]}]},
          {"path": "Arm", "property": "scale", "keys": [{"time": 0, "value": [3, 3, 3]}]}]}}]}]})");
  loadRig("c.json");
  frames(1);
  // A weight of 0.5 takes half of the base's 0 and half of the upper layer's 10. Both layers give
  // y = 4, so it stays.
  EXPECT_NEAR(arm().x, 5, 1e-5);
  EXPECT_NEAR(arm().y, 4, 1e-5);
  // No lower layer sets the scale, so the blend starts from the object's own 1 and goes halfway to
  // 3.
  EXPECT_NEAR(obj("Rig/Arm")->transform().localScale().x, 2, 1e-5);
  // Layer 1 is the upper one, as layers count from 0. At full weight nothing of the base's
  // position is left.
  rig().setLayerWeight(1, 1);
  frames(1);
  EXPECT_NEAR(arm().x, 10, 1e-5);
  EXPECT_EQ(rig().currentState(1), "Over");
}

TEST_F(AnimationControllerTest, UnknownNamesGiveOneErrorLineEachAndChangeNothing) {
  writeAnim("c.json", R"({"parameters": [{"name": "Go", "type": "bool"}],
      "layers": [{"states": [{"name": "A", "clip": {"curves": [
          {"path": "Gone", "property": "position", "keys": [{"time": 0, "value": [1, 1, 1]}]}]}}]}]})");
  loadRig("c.json");
  // The wrong calls are repeated in three frames, and the counts below must still be 1, so an
  // error is logged once and not once per call.
  for (int i = 0; i < 3; ++i) {
    rig().setBool("Nope", true);
    // The parameter exists but is a bool, which gives a different message from an unknown name.
    rig().setFloat("Go", 1);
    rig().crossFade("Nowhere", 0.3f);
    rig().crossFade("A", 0.3f, 4);
    frames(1);
  }
  EXPECT_EQ(logCount("AnimationController on /Rig: no parameter \"Nope\" in anim/c.json"), 1u);
  EXPECT_EQ(logCount("AnimationController on /Rig: parameter \"Go\" is a bool, not a float"), 1u);
  EXPECT_EQ(logCount("AnimationController on /Rig: no state \"Nowhere\" in anim/c.json"), 1u);
  EXPECT_EQ(logCount("AnimationController on /Rig: no layer 4 in anim/c.json"), 1u);
  // This one comes from the file and not from a call. A clip written inside the controller is
  // named by the file and its place in it.
  EXPECT_EQ(logCount("AnimationController on /Rig: clip c.json#layers[0].states[0].clip animates \"Gone\", which is "
                     "not below /Rig"),
            1u);
  // The setFloat call with 1 has not turned the bool on, and the refused cross-fades have left the
  // state alone.
  EXPECT_FALSE(rig().getBool("Go"));
  EXPECT_EQ(prop("state"), "A");
}

}  // namespace

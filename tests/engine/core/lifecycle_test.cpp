// The lifecycle contract: creation, start, enable, disable, the scene-swap order and the
// timed sequences that die with their owner.

#include <gmock/gmock.h>

#include <chrono>

#include "support/engine_fixture.h"

using engine::Component;
using engine::Object;
using engine::Sequence;
using testing::ElementsAre;
using testing_support::EngineFixture;

namespace {

std::vector<std::string> gTrace;

// Records its moments as "NAME:moment"; optionally switches another object off on creation.
class Probe : public Component {
 public:
  std::string id;
  engine::Ref<Object> switchOff;
  static void describe(engine::TypeBuilder<Probe>& t) {
    t.field("id", &Probe::id);
    t.field("switchOff", &Probe::switchOff);
  }
  void onCreate() override {
    gTrace.push_back(id + ":create");
    if (switchOff) switchOff->setActive(false);
  }
  void onStart() override { gTrace.push_back(id + ":start"); }
  void onEnable() override { gTrace.push_back(id + ":enable"); }
  void onDisable() override { gTrace.push_back(id + ":disable"); }
  void onFrame() override {
    if (!framed) gTrace.push_back(id + ":frame");
    framed = true;
  }
  void onPhysicsStep() override {
    if (!stepped) gTrace.push_back(id + ":step");
    stepped = true;
  }
  bool framed = false, stepped = false;
};

// Counts its own callbacks; used for timing rules.
class Counter : public Component {
 public:
  int frames = 0, steps = 0;
  void onFrame() override { ++frames; }
  void onPhysicsStep() override { ++steps; }
};

// Takes at least a millisecond of wall-clock time over each physics step.
class SlowStep : public Component {
 public:
  void onPhysicsStep() override {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(1);
    while (std::chrono::steady_clock::now() < until) {
    }
  }
};

class Waiter : public Component {
 public:
  std::vector<std::string> marks;
  Sequence gameWait(float s) {
    co_await engine::waitSeconds(s);
    marks.push_back("game");
  }
  Sequence realWait(float s) {
    co_await engine::waitRealSeconds(s);
    marks.push_back("real");
  }
  Sequence frameThenEnd() {
    marks.push_back("begin");
    co_await engine::nextFrame();
    marks.push_back("next:" + std::to_string(engine().time().frameCount()));
    co_await engine::endOfFrame();
    marks.push_back("end:" + std::to_string(engine().time().frameCount()));
  }
  Sequence forever() {
    for (;;) {
      co_await engine::nextFrame();
      ++ticks;
    }
  }
  int ticks = 0;
};

class Holder : public Component {
 public:
  engine::Ref<Object> other;
  engine::Ref<Probe> probe;
  float value = 0;
  static void describe(engine::TypeBuilder<Holder>& t) {
    t.field("other", &Holder::other);
    t.field("probe", &Holder::probe);
    t.field("value", &Holder::value);
  }
};

class LifecycleTest : public EngineFixture {
 protected:
  LifecycleTest() {
    gTrace.clear();
    eng().types().add<Probe>("Probe");
    eng().types().add<Counter>("Counter");
    eng().types().add<SlowStep>("SlowStep");
    eng().types().add<Waiter>("Waiter");
    eng().types().add<Holder>("Holder");
  }
};

TEST_F(LifecycleTest, SceneComponentsAreAllCreatedInFileOrderBeforeAnyStarts) {
  loadSceneJson(R"({"objects": [
    {"name": "A", "components": [{"type": "Probe", "id": "a"}],
     "children": [{"name": "A1", "components": [{"type": "Probe", "id": "a1"}]}]},
    {"name": "B", "components": [{"type": "Probe", "id": "b"}]}]})");
  EXPECT_THAT(gTrace, ElementsAre("a:create", "a:enable", "a1:create", "a1:enable", "b:create", "b:enable"));
  gTrace.clear();
  frames(1);
  // Starts come first, then the first physics steps and frames.
  ASSERT_GE(gTrace.size(), 3u);
  EXPECT_THAT(std::vector<std::string>(gTrace.begin(), gTrace.begin() + 3),
              ElementsAre("a:start", "a1:start", "b:start"));
  gTrace.clear();
  frames(5);
  for (const auto& t : gTrace) EXPECT_EQ(t.find(":start"), std::string::npos) << "start ran twice: " << t;
}

TEST_F(LifecycleTest, InactiveObjectsAreCreatedOnFirstActivationAndCreationCanSwitchLaterObjectsOff) {
  loadSceneJson(R"({"objects": [
    {"name": "Chooser", "components": [{"type": "Probe", "id": "chooser", "switchOff": "Later"}]},
    {"name": "Later", "components": [{"type": "Probe", "id": "later"}]},
    {"name": "Off", "active": false, "components": [{"type": "Probe", "id": "off"}]}]})");
  EXPECT_THAT(gTrace, ElementsAre("chooser:create", "chooser:enable"));
  gTrace.clear();
  obj("Off")->setActive(true);
  EXPECT_THAT(gTrace, ElementsAre("off:create", "off:enable"));
  gTrace.clear();
  obj("Off")->setActive(false);
  obj("Off")->setActive(true);
  EXPECT_THAT(gTrace, ElementsAre("off:disable", "off:enable"));
}

TEST_F(LifecycleTest, ReplacingASceneDisablesTheOldBeforeCreatingTheNewAndKeepsPersistentObjects) {
  writeSceneFile("Second", R"({"objects": [{"name": "N", "components": [{"type": "Probe", "id": "new"}]}]})");
  loadSceneJson(R"({"objects": [
    {"name": "Old", "components": [{"type": "Probe", "id": "old"}]},
    {"name": "Kept", "components": [{"type": "Probe", "id": "kept"}]}]})");
  eng().keepAcrossLoads(obj("Kept"));
  frames(1);
  gTrace.clear();
  eng().loadScene("Second");
  EXPECT_TRUE(gTrace.empty()) << "the load waits for the end of the frame";
  frames(1);
  std::erase_if(gTrace, [](const std::string& s) { return s.ends_with(":step") || s.ends_with(":frame"); });
  EXPECT_THAT(gTrace, ElementsAre("old:disable", "new:create", "new:enable"));
  EXPECT_EQ(eng().activeScene()->name(), "Second");
  EXPECT_NE(obj("Kept"), nullptr);
  EXPECT_EQ(obj("Old"), nullptr);
}

TEST_F(LifecycleTest, DeactivatingStopsSequencesAndTheyNeverResume) {
  loadSceneJson(R"({"objects": [{"name": "W", "components": [{"type": "Waiter"}]}]})");
  auto* w = obj("W")->getComponent<Waiter>();
  w->startSequence(w->forever());
  frames(3);
  EXPECT_EQ(w->ticks, 3);
  obj("W")->setActive(false);
  EXPECT_EQ(eng().scheduler().countOwnedBy(w), 0u);
  obj("W")->setActive(true);
  frames(3);
  EXPECT_EQ(w->ticks, 3);
}

TEST_F(LifecycleTest, GameTimeWaitsStandStillAtTimeScaleZeroWhileRealWaitsRun) {
  loadSceneJson(R"({"objects": [{"name": "W", "components": [{"type": "Waiter"}, {"type": "Counter"}]}]})");
  auto* w = obj("W")->getComponent<Waiter>();
  auto* counter = obj("W")->getComponent<Counter>();
  w->startSequence(w->gameWait(1.0f));
  w->startSequence(w->realWait(1.0f));
  eng().time().setTimeScale(0);
  frames(120);
  EXPECT_THAT(w->marks, ElementsAre("real"));
  EXPECT_EQ(counter->steps, 0) << "no physics steps at time scale 0";
  eng().time().setTimeScale(1);
  frames(59);
  EXPECT_THAT(w->marks, ElementsAre("real"));
  frames(2);
  EXPECT_THAT(w->marks, ElementsAre("real", "game"));
}

TEST_F(LifecycleTest, NextFrameAndEndOfFrameResumeAtTheirPhases) {
  loadSceneJson(R"({"objects": [{"name": "W", "components": [{"type": "Waiter"}]}]})");
  auto* w = obj("W")->getComponent<Waiter>();
  frames(1);
  w->startSequence(w->frameThenEnd());
  EXPECT_THAT(w->marks, ElementsAre("begin"));
  frames(1);
  EXPECT_THAT(w->marks, ElementsAre("begin", "next:2", "end:2"));
}

TEST_F(LifecycleTest, FixedStepsFollowScaledTimeWithACapPerFrame) {
  loadSceneJson(R"({"objects": [{"name": "C", "components": [{"type": "Counter"}]}]})");
  auto* c = obj("C")->getComponent<Counter>();
  runSeconds(1.0f);
  EXPECT_EQ(c->steps, 50);
  EXPECT_EQ(c->frames, 60);
  // At half speed a real second holds half a second of game time: 25 steps.
  eng().time().setTimeScale(0.5f);
  frames(60);
  EXPECT_EQ(c->steps, 75);
  // A one-second hitch runs at most the cap of steps.
  eng().time().setTimeScale(1);
  const int before = c->steps;
  frames(1, 1.0f);
  EXPECT_EQ(c->steps - before, eng().time().maxStepsPerFrame());
}

TEST_F(LifecycleTest, TheClockTimesTheLastFramesPhysicsStepsAndReadsZeroWithoutThem) {
  loadSceneJson(R"({"objects": [{"name": "S", "components": [{"type": "SlowStep"}]}]})");
  frames(1, 0.02f);
  EXPECT_GE(eng().time().physicsSeconds(), 0.001);
  frames(1, 0.04f);
  EXPECT_GE(eng().time().physicsSeconds(), 0.002) << "two steps in the frame";
  eng().time().setTimeScale(0);
  frames(1, 0.02f);
  EXPECT_EQ(eng().time().physicsSeconds(), 0);
}

TEST_F(LifecycleTest, OnlyOverriddenMomentsAreCalled) {
  EXPECT_EQ(eng().types().find("Holder")->moments, 0u);
  EXPECT_EQ(eng().types().find("Counter")->moments, engine::kMomentFrame | engine::kMomentPhysicsStep);
}

TEST_F(LifecycleTest, DestroyWaitsForTheEndOfTheFrameAndReferencesTurnNull) {
  loadSceneJson(R"({"objects": [
    {"name": "Target", "components": [{"type": "Probe", "id": "t"}]},
    {"name": "H", "components": [{"type": "Holder", "other": "Target", "probe": "Target"}]}]})");
  auto* h = obj("H")->getComponent<Holder>();
  ASSERT_TRUE(h->other);
  ASSERT_TRUE(h->probe);
  eng().destroy(obj("Target"));
  EXPECT_TRUE(h->other);
  frames(1);
  EXPECT_FALSE(h->other);
  EXPECT_FALSE(h->probe);
  EXPECT_THROW(h->probe->id, engine::MissingReference);
}

TEST_F(LifecycleTest, CopiesCarryComponentsChildrenAndInnerReferences) {
  loadSceneJson(R"({"objects": [
    {"name": "Outside"},
    {"name": "Tpl", "template": true,
     "components": [{"type": "Holder", "other": "Tpl/Inner", "probe": "Tpl/Inner", "value": 2.5}],
     "children": [{"name": "Inner", "components": [{"type": "Probe", "id": "inner"}, {"type": "Holder", "other": "Outside"}]}]}]})");
  EXPECT_TRUE(gTrace.empty()) << "a template is never created";
  Object* copy = eng().instantiate(*obj("Tpl"), {1, 2, 3}, engine::Quat::identity());
  ASSERT_NE(copy, nullptr);
  EXPECT_TRUE(copy->activeSelf());
  EXPECT_THAT(gTrace, ElementsAre("inner:create", "inner:enable"));
  auto* h = copy->getComponent<Holder>();
  EXPECT_FLOAT_EQ(h->value, 2.5f);
  EXPECT_EQ(h->other.get(), copy->findChild("Inner")) << "inner references point into the copy";
  EXPECT_EQ(h->probe.get(), copy->findChild("Inner")->getComponent<Probe>());
  EXPECT_EQ(copy->findChild("Inner")->getComponent<Holder>()->other.get(), obj("Outside"));
  EXPECT_FLOAT_EQ(copy->transform().position().y, 2.0f);
}

TEST_F(LifecycleTest, CountsActiveCarriersInAllLoadedScenes) {
  loadSceneJson(R"({"objects": [
    {"name": "P1", "components": [{"type": "Counter"}]},
    {"name": "P2", "components": [{"type": "Counter"}]},
    {"name": "P3", "active": false, "components": [{"type": "Counter"}]}]})");
  const auto* type = eng().types().find("Counter");
  EXPECT_EQ(eng().countActiveWith(*type), 2u);
  eng().keepAcrossLoads(obj("P1"));
  writeSceneFile("Other", R"({"objects": [{"name": "Q", "components": [{"type": "Counter"}]}]})");
  ASSERT_TRUE(eng().loadSceneNow("Other"));
  EXPECT_EQ(eng().countActiveWith(*type), 2u);
}

}  // namespace

namespace {
// Counts its frames; the first one adds more systems, as a UI callback making a component that
// needs a new platform piece would.
class GrowingSystem : public engine::System {
 public:
  GrowingSystem(engine::Engine& e, int more) : engine_(e), more_(more) {}
  void frameBegin() override {
    ++frames;
    for (; more_ > 0; --more_) added.push_back(&engine_.addSystem(std::make_unique<GrowingSystem>(engine_, 0)));
  }
  int frames = 0;
  std::vector<GrowingSystem*> added;

 private:
  engine::Engine& engine_;
  int more_;
};
}  // namespace

TEST_F(LifecycleTest, ASystemAddedWhileTheSystemsRunTakesPartInTheSameFrame) {
  auto& first = eng().addSystem(std::make_unique<GrowingSystem>(eng(), 16));
  frames(1);
  EXPECT_EQ(first.frames, 1);
  ASSERT_EQ(first.added.size(), 16u);
  for (GrowingSystem* s : first.added) EXPECT_EQ(s->frames, 1);
}

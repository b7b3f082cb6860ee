// The installed-package bridge over the desktop's Java stand-in.

#include "game/houseads/load_jar_class.h"

#include <gtest/gtest.h>

#include "sdk/android/java_vm.h"
#include "sdk/android/toast.h"
#include "support/engine_fixture.h"

namespace {

using game::LoadJarClass;
using sdk::android::JavaVm;

// Drives LoadJarClass's static calls against a desktop Java machine whose attach can be made to
// fail. The first call that needs the bridge attaches, looks up the class and keeps the handles in
// a state held per engine; later calls reuse them, and a failed set-up is tried again by the next
// call. The fixture registers the component type and loads a scene with no bridge in it, so a test
// sees the object being made on demand. The counts of attaches and class lookups show whether a
// call set the bridge up or found it ready.
class LoadJarClassTest : public testing_support::EngineFixture {
 protected:
  LoadJarClassTest() {
    eng().types().add<LoadJarClass>("LoadJarClass");
    eng().settings().set("installedPackages", {"com.tarnwick.harborhopper", "com.abc.one", "com.tarnwick.tramtycoon"});
    loadSceneJson(R"({"objects": [{"name": "Menu"}]})");
  }
  JavaVm& vm() { return JavaVm::of(eng()); }
  LoadJarClass::State& state() { return LoadJarClass::state(eng()); }
  size_t bridgeObjects() { return eng().findAllComponents<LoadJarClass>().size(); }
};

TEST_F(LoadJarClassTest, FetchAllPackagesAsksThePluginAndSetsTheBridgeUpOnce) {
  // Matching names come in the order of the setting, each with a comma after it, the last one too;
  // no match gives an empty string.
  EXPECT_EQ(LoadJarClass::FetchAllPackages(eng(), "com.tarnwick."),
            "com.tarnwick.harborhopper,com.tarnwick.tramtycoon,");
  EXPECT_EQ(LoadJarClass::FetchAllPackages(eng(), "com.abc."), "com.abc.one,");
  EXPECT_EQ(LoadJarClass::FetchAllPackages(eng(), "org."), "");
  // Three fetches, one attach and one class lookup: the second and third used the handles kept by
  // the first.
  EXPECT_EQ(vm().attachCount(), 1);
  EXPECT_EQ(vm().findClassCount(), 1);
  EXPECT_TRUE(state().act);
  EXPECT_TRUE(state().loaderJava);
  ASSERT_NE(eng().find("JarLoaderObj"), nullptr);
  EXPECT_EQ(bridgeObjects(), 1u);
}

TEST_F(LoadJarClassTest, AFailedAttachGivesNothingAndTheNextCallTriesAgain) {
  state().isLogEnabled = true;
  vm().setAttachFails(true);
  EXPECT_EQ(LoadJarClass::FetchAllPackages(eng(), "com.tarnwick."), "");
  // With no plugin to ask, the 96 is the screen's own density.
  EXPECT_EQ(LoadJarClass::GetDensity(eng()), 96);
  LoadJarClass::DisplayToastMessage(eng(), "hello");
  LoadJarClass::msgCancelation(eng());
  // The toast was dropped before any view was made for it.
  EXPECT_EQ(sdk::android::toastView(eng()), nullptr);
  EXPECT_FALSE(state().act);
  // One attach for each of the four calls above: a failure isn't remembered as final.
  EXPECT_EQ(vm().attachCount(), 4);
  for (const char* line : {"Running InstanceFetch..", "Failed to attach current thread to Java (Dalvik) VM",
                           "The class is not ready", "list empty", "Getting display density..",
                           "Failed to get display density!", "The Java class wasn't ready when displaying a toast!"})
    EXPECT_TRUE(logged(line)) << line;
  EXPECT_EQ(logCount("Running InstanceFetch.."), 4u);

  // Takes the forced failure away, so the fifth attach goes through.
  vm().setAttachFails(std::nullopt);
  eng().log().clearCaptured();
  EXPECT_EQ(LoadJarClass::FetchAllPackages(eng(), "com.abc."), "com.abc.one,");
  EXPECT_TRUE(logged("debug: com.abc.one,"));
  EXPECT_EQ(vm().attachCount(), 5);
  // The failed tries left no extra bridge objects behind.
  EXPECT_EQ(bridgeObjects(), 1u);
}

TEST_F(LoadJarClassTest, TheAttachFailureCanComeFromTheSettings) {
  eng().settings().set("javaBridge.attachFails", true);
  EXPECT_EQ(LoadJarClass::FetchAllPackages(eng(), "com."), "");
  // The setting is read again at the next attach, so changing it back is enough to recover.
  eng().settings().set("javaBridge.attachFails", false);
  EXPECT_EQ(LoadJarClass::FetchAllPackages(eng(), "com.abc."), "com.abc.one,");
}

TEST_F(LoadJarClassTest, DiagnosticLinesStayOutOfTheLogUnlessSwitchedOn) {
  LoadJarClass::FetchAllPackages(eng(), "com.");
  LoadJarClass::DisplayToastMessage(eng(), "hi");
  EXPECT_FALSE(logged("Running InstanceFetch.."));
  EXPECT_FALSE(logged("Toast has been popped!"));
  // The flag is looked at on each call, so it works on a bridge that is already set up.
  state().isLogEnabled = true;
  LoadJarClass::DisplayToastMessage(eng(), "hi");
  EXPECT_TRUE(logged("Toast has been popped!"));
}

TEST_F(LoadJarClassTest, DensityComesFromThePluginAndFallsBackToTheScreenHalvesToEven) {
  eng().device().setScreen(800, 480, 160.4f);
  EXPECT_EQ(LoadJarClass::GetDensity(eng()), 160);
  eng().device().setScreen(800, 480, 240.6f);
  EXPECT_EQ(LoadJarClass::GetDensity(eng()), 241);

  // A bridge that never got its handles falls back to the screen.
  vm().setAttachFails(true);
  // The density calls above have filled in the handles. Unless they are dropped here, no new
  // attach would be tried and the forced failure would change nothing.
  state() = LoadJarClass::State();
  struct Case {
    float dpi;
    int density;
  };
  // Halves go to the even neighbour: 160.5 gives 160 and 161.5 gives 162. Adding a half and
  // cutting off would turn 2.5 into 3 instead of 2.
  for (const Case c :
       {Case{160.5f, 160}, Case{161.5f, 162}, Case{160.4f, 160}, Case{160.6f, 161}, Case{0.5f, 0}, Case{2.5f, 2}}) {
    eng().device().setScreen(800, 480, c.dpi);
    EXPECT_EQ(LoadJarClass::GetDensity(eng()), c.density) << c.dpi;
  }
}

TEST_F(LoadJarClassTest, ToastsShowThroughThePluginAndCancelEarly) {
  LoadJarClass::DisplayToastMessage(eng(), "Saved!");
  sdk::android::ToastView* toast = sdk::android::toastView(eng());
  ASSERT_NE(toast, nullptr);
  EXPECT_TRUE(toast->object().activeSelf());
  EXPECT_EQ(toast->message->text, "Saved!");
  LoadJarClass::msgCancelation(eng());
  EXPECT_FALSE(toast->object().activeSelf());
}

TEST_F(LoadJarClassTest, ABridgeObjectInTheSceneTakesTheRoleAndASecondOneGoes) {
  loadSceneJson(R"({"objects": [{"name": "Bridge", "components": [{"type": "LoadJarClass"}]},
                                {"name": "Another", "components": [{"type": "LoadJarClass"}]}]})",
                "WithBridge");
  // The spare bridge is gone after a frame, and its whole object with it, not just the component.
  frames(1);
  EXPECT_NE(obj("Bridge"), nullptr);
  EXPECT_EQ(obj("Another"), nullptr);
  EXPECT_EQ(LoadJarClass::FetchAllPackages(eng(), "com.abc."), "com.abc.one,");
  // The scene's own bridge served the fetch, so no object was made on demand.
  EXPECT_EQ(eng().find("JarLoaderObj"), nullptr);

  // The bridge object goes with its scene, but the bridge stays set up.
  loadSceneJson(R"({"objects": [{"name": "Menu"}]})", "Plain");
  LoadJarClass::FetchAllPackages(eng(), "com.abc.");
  EXPECT_EQ(bridgeObjects(), 0u);
  // Still the one attach from the first scene: the handles live in the engine's state and not in
  // the component, so unloading the object doesn't lose them.
  EXPECT_EQ(vm().attachCount(), 1);
}

}  // namespace

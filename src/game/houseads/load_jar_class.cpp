/*
 * Keeps one link per engine to a Java plug-in class and forwards package, density and toast
 * requests to it. Each request runs InstanceFetch first, which looks up the activity and the class
 * until both handles are held; later requests reuse them. Without the handles it needs, a request
 * falls back to an empty list, the device's own dpi or no toast.
 */
#include "game/houseads/load_jar_class.h"

#include "engine/core/mathf.h"
#include "sdk/android/per_engine.h"

namespace game {

using sdk::android::JavaVm;

LoadJarClass::State& LoadJarClass::state(engine::Engine& engine) { return sdk::android::perEngine<State>(engine); }

void LoadJarClass::onCreate() {
  State& s = state(engine());
  // isReady says that a bridge component exists, not that Java can be called; readyToCall tests
  // that. A further component removes the whole object it sits on.
  if (s.isReady) {
    engine().destroy(&object());
    return;
  }
  s.isReady = true;
}

void LoadJarClass::Debugger(engine::Engine& engine, const std::string& Message) {
  if (state(engine).isLogEnabled) engine.log().info(Message);
}

void LoadJarClass::InstanceFetch(engine::Engine& engine) {
  State& s = state(engine);
  Debugger(engine, "Running InstanceFetch..");
  if (!s.isReady) {
    engine.createObject("JarLoaderObj")->addComponent<LoadJarClass>();
    // Set after addComponent, because an onCreate that finds the flag already set destroys its
    // object.
    s.isReady = true;
  }
  if (readyToCall(s)) return;
  JavaVm& vm = JavaVm::of(engine);
  // On failure the handles stay null, so the next request tries again.
  if (vm.attachCurrentThread() < 0) {
    Debugger(engine, "Failed to attach current thread to Java (Dalvik) VM");
    return;
  }
  s.act = vm.currentActivity();
  s.loaderJava = vm.findClass(kPluginClass);
}

std::string LoadJarClass::FetchAllPackages(engine::Engine& engine, const std::string& searchString) {
  InstanceFetch(engine);
  const State& s = state(engine);
  std::string list;
  if (readyToCall(s)) {
    list =
        JavaVm::of(engine).callStaticStringMethod(s.loaderJava, "GetPackageList", {s.act, searchString}).value_or("");
  } else {
    Debugger(engine, "The class is not ready");
  }
  Debugger(engine, list.empty() ? "list empty" : "debug: " + list);
  return list;
}

int LoadJarClass::GetDensity(engine::Engine& engine) {
  InstanceFetch(engine);
  Debugger(engine, "Getting display density..");
  const State& s = state(engine);
  if (readyToCall(s)) return JavaVm::of(engine).callStaticIntMethod(s.loaderJava, "GetDensity", {s.act});
  Debugger(engine, "Failed to get display density!");
  return engine::roundHalfEvenToInt(engine.device().dpi());
}

void LoadJarClass::DisplayToastMessage(engine::Engine& engine, const std::string& inString) {
  InstanceFetch(engine);
  const State& s = state(engine);
  if (!s.loaderJava) {
    Debugger(engine, "The Java class wasn't ready when displaying a toast!");
    return;
  }
  JavaVm::of(engine).callStaticVoidMethod(s.loaderJava, "DisplayToast", {s.act, inString, int32_t{5}});
  Debugger(engine, "Toast has been popped!");
}

void LoadJarClass::msgCancelation(engine::Engine& engine) {
  InstanceFetch(engine);
  const State& s = state(engine);
  // This Java call takes no activity, so the class handle alone is enough.
  if (s.loaderJava) JavaVm::of(engine).callStaticVoidMethod(s.loaderJava, "canceltoast", {});
}

}  // namespace game

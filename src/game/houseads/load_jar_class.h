#pragma once
// The bridge to the host app's package-lister plug-in: installed packages by prefix, the display
// density and toasts. The operations are static, as on the device; their state lives once per
// engine (one run of the app). The component only marks that the bridge has been set up.

#include <string>

#include "engine/core/engine.h"
#include "sdk/android/java_vm.h"

namespace game {

class LoadJarClass : public engine::Component {
 public:
  static constexpr const char* kPluginClass = "com.zorvel.PackageLister.PackageLister";

  struct State {
    sdk::android::JavaObject act;
    sdk::android::JavaClass loaderJava;
    bool isReady = false;
    // No operation turns the diagnostic lines on; a developer (or a test) sets it.
    bool isLogEnabled = false;
  };
  static State& state(engine::Engine& engine);
  // The bridge's state is the run's, not this component's: every bridge component shows the same.
  static void describe(engine::TypeBuilder<LoadJarClass>& t) {
    t.property("act", [](const LoadJarClass& c) { return handleText(state(c.engine()).act.id); })
        .property("loaderJava", [](const LoadJarClass& c) { return handleText(state(c.engine()).loaderJava.id); })
        .property("isReady", [](const LoadJarClass& c) { return state(c.engine()).isReady; })
        .property("isLogEnabled", [](const LoadJarClass& c) { return state(c.engine()).isLogEnabled; });
  }

  void onCreate() override;

  // The installed package names matching `searchString`, as the plug-in gives them ("a,b,"), or
  // the empty string when the bridge is not ready to call.
  static std::string FetchAllPackages(engine::Engine& engine, const std::string& searchString);
  static int GetDensity(engine::Engine& engine);
  static void DisplayToastMessage(engine::Engine& engine, const std::string& inString);
  static void msgCancelation(engine::Engine& engine);
  static void Debugger(engine::Engine& engine, const std::string& Message);
  static void InstanceFetch(engine::Engine& engine);

 private:
  static bool readyToCall(const State& s) { return s.act && s.loaderJava; }
  static std::string handleText(uint64_t id) { return id ? "handle " + std::to_string(id) : "null"; }
};

}  // namespace game

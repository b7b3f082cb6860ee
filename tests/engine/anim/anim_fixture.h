#pragma once
// An engine with the animation controller registered and animation files written into the
// fixture's asset folder.

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/anim/anim_components.h"
#include "engine/anim/animation_controller.h"
#include "support/engine_fixture.h"

namespace anim_test {

class AnimFixture : public testing_support::EngineFixture {
 protected:
  AnimFixture() { engine::registerAnimComponents(eng().types()); }

  void writeAnim(const std::string& name, const std::string& json) {
    const auto file = assetDir() / "anim" / name;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << json;
  }
  // A scene with one object "Rig" (and a child "Rig/Arm") carrying a controller for `controller`.
  void loadRig(const std::string& controller, const std::string& extraComponents = "",
               const std::string& rigMembers = "") {
    loadSceneJson(R"({"objects": [{"name": "Rig", )" + rigMembers + R"( "components": [
        {"type": "AnimationController", "controller": ")" +
                  controller + R"("})" + extraComponents + R"(],
        "children": [{"name": "Arm"}]}]})");
  }
  engine::AnimationController& rig() { return *obj("Rig")->getComponent<engine::AnimationController>(); }
  engine::Vec3 rigPos() { return obj("Rig")->transform().localPosition(); }
  // A property as scripts read it.
  std::string prop(const std::string& name) { return rig().type().field(name)->text(rig()); }
};

}  // namespace anim_test

#pragma once
// Turns the named virtual buttons of the on-screen controls (and a few keys) into the input
// hub's values, with a small state machine for forward, backward, brake and reverse.

#include <cstdint>
#include <optional>

#include "engine/core/engine.h"
#include "game/bike/control_hub.h"

namespace game {

class BikeController;

class keyboardControls : public engine::Component {
 public:
  engine::Ref<engine::Object> ctrlHub;
  engine::Ref<controlHub> outsideControls;
  engine::Ref<BikeController> bikecontrolScript;
  bool Backward = false, Forward = false, brake = false, wheelie = false, frontBrake = false;

  static void describe(engine::TypeBuilder<keyboardControls>& t);
  void onStart() override;
  void onFrame() override;

 private:
  std::optional<uint64_t> resetPressedAtStep_;  // physics steps run when "Reset" was pressed
};

}  // namespace game

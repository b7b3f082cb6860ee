#pragma once
// The current riding input, on the ride scene's object named "gameScenario". The input
// adapters write it every frame and the bike controller reads it every physics step.

#include "engine/core/engine.h"

namespace game {

class controlHub : public engine::Component {
 public:
  float Vertical = 0;             // above 0 drives (above 0.9 full throttle), below 0 front brake
  float Horizontal = 0;           // steering, -1 left … 1 right
  float VerticalMassShift = 0;    // rider leaning forward (+) or back (-)
  float HorizontalMassShift = 0;  // rider leaning right (+) or left (-)
  bool ESPMode = false;           // stability mode: no wheelie or stoppie shifts
  bool rearBrakeOn = false;
  bool restartBike = false;
  bool fullRestartBike = false;
  bool reverse = false;

  static void describe(engine::TypeBuilder<controlHub>& t) {
    t.field("Vertical", &controlHub::Vertical)
        .field("Horizontal", &controlHub::Horizontal)
        .field("VerticalMassShift", &controlHub::VerticalMassShift)
        .field("HorizontalMassShift", &controlHub::HorizontalMassShift)
        .field("ESPMode", &controlHub::ESPMode)
        .field("rearBrakeOn", &controlHub::rearBrakeOn)
        .field("restartBike", &controlHub::restartBike)
        .field("fullRestartBike", &controlHub::fullRestartBike)
        .field("reverse", &controlHub::reverse);
  }
};

// The hub on the object named "gameScenario", or null.
controlHub* findControlHub(engine::Engine& engine, engine::Ref<engine::Object>& scenarioOut);

}  // namespace game

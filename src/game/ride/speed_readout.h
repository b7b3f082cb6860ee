#pragma once
// The ride's speed read-out: each frame writes the player's bike speed (km/h, whole numbers)
// into its text.

#include "engine/core/engine.h"
#include "engine/ui/widgets.h"
#include "game/bike/bike_controller.h"

namespace game {

class SpeedReadout : public engine::Component {
 public:
  engine::Ref<engine::Text> speedText;  // this object's text unless the scene names another
  engine::Ref<BikeController> bike;     // the controller of the object tagged "Player", on start

  static void describe(engine::TypeBuilder<SpeedReadout>& t) {
    t.field("speedText", &SpeedReadout::speedText).field("bike", &SpeedReadout::bike);
  }
  void onStart() override;
  void onFrame() override;
};

}  // namespace game

#pragma once
// The ride scene's bike choice: on creation, before anything starts, switches on the bike the
// player stored and switches the other six off.

#include "engine/core/engine.h"

namespace game {

class DataImplementer : public engine::Component {
 public:
  engine::Ref<engine::Object> MainCar;
  engine::Ref<engine::Object> PlayerCar1, PlayerCar2, PlayerCar3, PlayerCar4, PlayerCar5, PlayerCar6;
  engine::Ref<engine::Object> WheelButton;
  int carSelect = 0;

  static void describe(engine::TypeBuilder<DataImplementer>& t) {
    t.field("MainCar", &DataImplementer::MainCar)
        .field("PlayerCar1", &DataImplementer::PlayerCar1)
        .field("PlayerCar2", &DataImplementer::PlayerCar2)
        .field("PlayerCar3", &DataImplementer::PlayerCar3)
        .field("PlayerCar4", &DataImplementer::PlayerCar4)
        .field("PlayerCar5", &DataImplementer::PlayerCar5)
        .field("PlayerCar6", &DataImplementer::PlayerCar6)
        .field("WheelButton", &DataImplementer::WheelButton)
        .field("carSelect", &DataImplementer::carSelect);
  }
  void onCreate() override;
};

}  // namespace game

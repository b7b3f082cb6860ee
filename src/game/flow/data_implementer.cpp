#include "game/flow/data_implementer.h"

#include "engine/core/progress_store.h"

namespace game {

void DataImplementer::onCreate() {
  carSelect = engine().store().getInt("CarNo");
  if (carSelect < 1 || carSelect > 7) return;  // no stored choice: the scene keeps its own bikes
  engine::Ref<engine::Object>* bikes[] = {&MainCar,    &PlayerCar1, &PlayerCar2, &PlayerCar3,
                                          &PlayerCar4, &PlayerCar5, &PlayerCar6};
  for (int i = 0; i < 7; ++i) (*bikes[i])->setActive(i == carSelect - 1);
  // Bike 2 does without the extra on-screen control.
  if (carSelect == 2) WheelButton->setActive(false);
}

}  // namespace game

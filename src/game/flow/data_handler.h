#pragma once
// A small holder of a bike number that outlives scene loads. Nothing reads it; the stored
// "CarNo" is what chooses the ride's bike.

#include "engine/core/engine.h"

namespace game {

class DataHandler : public engine::Component {
 public:
  int carSel = 0;
  static void describe(engine::TypeBuilder<DataHandler>& t) {
    t.field("carSel", &DataHandler::carSel).method("selectCar", &DataHandler::selectCar);
  }
  void onCreate() override { engine().keepAcrossLoads(&object()); }
  void onStart() override { carSel = 1; }
  void selectCar(int a) { carSel = a; }
};

}  // namespace game

#pragma once
// On the player's bike: a boost zone ("Boost" trigger volume) speeds the bike up along its
// heading for one physics step, whatever its mass.

#include "engine/core/engine.h"
#include "engine/physics/collider.h"

namespace game {

class Boost : public engine::Component {
 public:
  float boostVel = 0;  // m/s²

  static void describe(engine::TypeBuilder<Boost>& t) { t.field("boostVel", &Boost::boostVel); }
  void onTriggerEnter(engine::Collider& other) override;
};

}  // namespace game

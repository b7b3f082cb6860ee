#pragma once
// On the player's bike: a restart zone ("Restart" trigger volume) reloads the ride at once.

#include "engine/core/engine.h"
#include "engine/physics/collider.h"

namespace game {

class Restart : public engine::Component {
 public:
  void onTriggerEnter(engine::Collider& other) override;
};

}  // namespace game

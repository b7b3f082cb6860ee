#pragma once
// Points the chase camera on this object at the bike the ride switched on. The ride scene holds
// one object per bike and only the chosen one is active, so the target cannot be a scene
// reference; list this component before the camera on its object so that it starts first.
// Without a secondary target of its own the camera also keeps the bike while the rider is off it:
// this build has no rag doll to follow.

#include <string>

#include "engine/core/engine.h"

namespace game {

class PlayerTarget : public engine::Component {
 public:
  std::string tag = "Player";

  static void describe(engine::TypeBuilder<PlayerTarget>& t) { t.field("tag", &PlayerTarget::tag); }
  void onStart() override;
};

}  // namespace game

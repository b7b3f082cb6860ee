#pragma once
// On the player's bike: keys ("Key" trigger volumes) are taken once per ride, counted in the
// progress store and shown on screen with a short pickup sound.

#include "engine/core/engine.h"
#include "engine/physics/collider.h"
#include "engine/ui/widgets.h"

namespace game {

class CollectingPoint : public engine::Component {
 public:
  int Keys = 0;  // working copy of the stored count
  engine::Ref<engine::Text> Keystext;
  engine::Ref<engine::Object> collectSound;  // plays while shown

  static void describe(engine::TypeBuilder<CollectingPoint>& t) {
    t.field("Keys", &CollectingPoint::Keys)
        .field("Keystext", &CollectingPoint::Keystext)
        .field("collectSound", &CollectingPoint::collectSound)
        .method("SetScoreText", &CollectingPoint::SetScoreText);
  }
  void onStart() override;
  void onTriggerEnter(engine::Collider& other) override;
  void SetScoreText();
  engine::Sequence soundOnoff();
};

}  // namespace game

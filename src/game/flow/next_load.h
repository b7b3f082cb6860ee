#pragma once
// The splash: waits, notes the first launch, shows an interstitial on later launches, and
// moves on to the main menu 8 s after it starts.

#include "engine/core/engine.h"

namespace game {

class NextLoad : public engine::Component {
 public:
  void onStart() override;
  engine::Sequence Wait();
};

}  // namespace game

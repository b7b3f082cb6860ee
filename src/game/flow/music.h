#pragma once
// The music object: the first one of a run outlives every scene change; a copy met again in a
// later scene removes itself at once.

#include "engine/core/engine.h"

namespace game {

class Music : public engine::Component {
 public:
  void onCreate() override;
};

}  // namespace game

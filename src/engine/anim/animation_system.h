#pragma once
// The frame's animation pass: after the components' frame step and the timed sequences, before
// afterFrame, every enabled animation controller advances and writes its pose, in the order the
// controllers were enabled.

#include <vector>

#include "engine/core/engine.h"

namespace engine {

class AnimationController;

class AnimationSystem : public System {
 public:
  void animate() override;
  void add(AnimationController* c);
  void remove(AnimationController* c);
  size_t size() const { return controllers_.size(); }

 private:
  std::vector<AnimationController*> controllers_;
  bool running_ = false;
  bool holes_ = false;
};

// The animation pass of an engine; made on first use if the app added none.
AnimationSystem& animationSystem(Engine& engine);

}  // namespace engine

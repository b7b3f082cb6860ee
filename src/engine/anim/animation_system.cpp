#include "engine/anim/animation_system.h"

#include <algorithm>

#include "engine/anim/animation_controller.h"

namespace engine {

void AnimationSystem::add(AnimationController* c) {
  if (std::find(controllers_.begin(), controllers_.end(), c) == controllers_.end()) controllers_.push_back(c);
}

void AnimationSystem::remove(AnimationController* c) {
  auto it = std::find(controllers_.begin(), controllers_.end(), c);
  if (it == controllers_.end()) return;
  // A state behaviour may switch a controller off while the pass runs: leave a hole, close it after.
  if (running_) {
    *it = nullptr;
    holes_ = true;
  } else {
    controllers_.erase(it);
  }
}

void AnimationSystem::animate() {
  running_ = true;
  // Controllers enabled during the pass wait for the next one.
  const size_t n = controllers_.size();
  for (size_t i = 0; i < n; ++i)
    if (AnimationController* c = controllers_[i]) c->animateInternal();
  running_ = false;
  if (holes_) {
    std::erase(controllers_, nullptr);
    holes_ = false;
  }
}

AnimationSystem& animationSystem(Engine& engine) {
  if (auto* s = engine.system<AnimationSystem>()) return *s;
  return engine.addSystem(std::make_unique<AnimationSystem>());
}

}  // namespace engine

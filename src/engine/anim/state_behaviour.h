#pragma once
// State behaviours: components that a controller file attaches to its states. Each controller on
// an object gets its own instances, made from the file with the field values written there; the
// engine calls onStateEnter when their state becomes a layer's current state and onStateExit when
// another state takes its place. They live with their controller on its object, but are none of
// the object's own components: they take no part in the frame's other moments.
//
// The game registers its behaviours as any component type (registry.add<RootMotionOff>(...)) and
// the controller file names them by that name.

#include "engine/core/component.h"

namespace engine {

class AnimationController;

class StateBehaviour : public Component {
 public:
  // The controller whose state this behaviour belongs to.
  AnimationController& controller() const { return *controller_; }

  void bindControllerInternal(AnimationController& c) { controller_ = &c; }

 private:
  AnimationController* controller_ = nullptr;
};

}  // namespace engine

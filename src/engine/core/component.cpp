/*
 * Links a component to its object's engine: enabling goes through the engine, and timed sequences
 * through its scheduler, with the component as their owner.
 */
#include "engine/core/component.h"

#include "engine/core/engine.h"

namespace engine {

// Holders of the shared token can still read it afterwards and see that the component is gone.
Component::~Component() { life_->alive = false; }

Transform& Component::transform() const { return object_->transform(); }
Engine& Component::engine() const { return object_->engine(); }

void Component::setEnabled(bool e) {
  if (enabled_ == e) return;
  enabled_ = e;
  // The flag is already stored, so a change made before binding is kept.
  if (!object_ || object_->destroyed()) return;
  if (e && state_.created && object_->activeInHierarchy()) engine().enableComponentInternal(*this);
  // enabledLive limits this to components whose onEnable has run without an onDisable since.
  if (!e && state_.enabledLive) engine().disableComponentInternal(*this);
}

bool Component::isActiveAndEnabled() const {
  return enabled_ && object_ && object_->activeInHierarchy() && state_.enabledLive;
}

SequenceId Component::startSequence(Sequence seq) {
  if (!object_ || !object_->activeInHierarchy()) {
    engine().log().error("Timed sequence not started: " + describe() + " is not active");
    return 0;
  }
  return engine().scheduler().start(std::move(seq), this);
}

void Component::stopSequence(SequenceId id) { engine().scheduler().stop(id); }
void Component::stopAllSequences() { engine().scheduler().stopOwnedBy(this); }

std::string Component::describe() const {
  return (type_ ? type_->name : std::string("component")) + " on " + (object_ ? object_->path() : "?");
}

}  // namespace engine

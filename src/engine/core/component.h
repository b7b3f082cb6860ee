#pragma once
// Components give objects behaviour. The engine calls them at fixed moments of its frame loop;
// a component that does not override a moment is never called for it.
//
// The lifecycle contract (tested in tests/engine/core/lifecycle_test.cpp):
//  - onCreate runs once, when the component's object is first active in the hierarchy: for a
//    loading scene, for every active object in scene-file order, before any component starts.
//    An object switched off before its turn is not created until it is first activated.
//  - onEnable follows onCreate, and runs again whenever the object is re-activated or the
//    component re-enabled; onDisable runs when the object is deactivated, the component disabled,
//    or the object destroyed (also when its scene is unloaded).
//  - onStart runs once, before the component's first frame or physics step.
//  - Deactivating an object stops the timed sequences its components started.
//  - When one scene replaces another, the old scene's components are disabled and destroyed
//    before the new scene's are created. Objects kept across loads are untouched.

#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/ref.h"
#include "engine/core/sequence.h"

namespace engine {

class Collider;
class Engine;
class Gui;
class Object;
class Transform;
struct Collision;
struct PointerEvent;
struct TypeInfo;

// Bit flags for the moments a component type overrides; computed from the type at registration.
enum Moment : uint32_t {
  kMomentFrame = 1u << 0,
  kMomentPhysicsStep = 1u << 1,
  kMomentAfterFrame = 1u << 2,
  kMomentGui = 1u << 3,
  kMomentStart = 1u << 4,
  kMomentTrigger = 1u << 5,
  kMomentCollision = 1u << 6,
  kMomentPointer = 1u << 7,
};

struct AnimationStateInfo {
  std::string name;
  int layer = 0;
};

class Component {
 public:
  Component() = default;
  virtual ~Component();
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;

  Object& object() const { return *object_; }
  Transform& transform() const;
  Engine& engine() const;
  const TypeInfo& type() const { return *type_; }

  bool enabled() const { return enabled_; }
  void setEnabled(bool e);
  bool isActiveAndEnabled() const;

  // Lifecycle moments.
  virtual void onCreate() {}
  virtual void onStart() {}
  virtual void onEnable() {}
  virtual void onDisable() {}
  virtual void onFrame() {}
  virtual void onPhysicsStep() {}
  virtual void afterFrame() {}
  virtual void onGui(Gui&) {}
  virtual void onTriggerEnter(Collider&) {}
  virtual void onTriggerStay(Collider&) {}
  virtual void onTriggerExit(Collider&) {}
  virtual void onCollision(const Collision&) {}
  virtual void onStateEnter(const AnimationStateInfo&) {}
  virtual void onStateExit(const AnimationStateInfo&) {}
  // On-screen UI pointer events, delivered to the components of the object that was pressed.
  virtual void onPointerDown(const PointerEvent&) {}
  virtual void onDrag(const PointerEvent&) {}
  virtual void onPointerUp(const PointerEvent&) {}

  // Starts a timed sequence owned by this component: it runs at once up to its first wait, and
  // ends when it finishes, when this component's object is deactivated, or when it is destroyed.
  SequenceId startSequence(Sequence seq);
  void stopSequence(SequenceId id);
  void stopAllSequences();

  const std::shared_ptr<LifeToken>& lifeToken() const { return life_; }

  // Engine internals.
  struct State {
    bool created = false;
    bool started = false;
    bool enabledLive = false;  // onEnable ran and onDisable has not
  };
  State& stateInternal() { return state_; }
  void bindInternal(Object& o, const TypeInfo& t) {
    object_ = &o;
    type_ = &t;
  }
  void markDestroyedInternal() { life_->alive = false; }
  std::string describe() const;  // "Type on /path" for error lines

 private:
  Object* object_ = nullptr;
  const TypeInfo* type_ = nullptr;
  bool enabled_ = true;
  State state_;
  std::shared_ptr<LifeToken> life_ = std::make_shared<LifeToken>();
};

}  // namespace engine

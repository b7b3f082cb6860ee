/*
 * Enters the rigid body, the five colliders (the wheel among them) and the two joint kinds in a
 * type registry through a single call, each under a text name spelled like its class.
 */
#include "engine/physics/physics_components.h"

#include "engine/core/type_registry.h"
#include "engine/physics/collider.h"
#include "engine/physics/joint.h"
#include "engine/physics/rigid_body.h"
#include "engine/physics/wheel_collider.h"

namespace engine {

void registerPhysicsComponents(TypeRegistry& types) {
  types.add<RigidBody>("RigidBody");
  types.add<BoxCollider>("BoxCollider");
  types.add<SphereCollider>("SphereCollider");
  types.add<CapsuleCollider>("CapsuleCollider");
  types.add<MeshCollider>("MeshCollider");
  types.add<WheelCollider>("WheelCollider");
  types.add<HingeJoint>("HingeJoint");
  types.add<ConeTwistJoint>("ConeTwistJoint");
}

}  // namespace engine

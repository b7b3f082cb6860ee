#pragma once
// Scene names of the physics components.

namespace engine {

class TypeRegistry;

// Registers RigidBody, BoxCollider, SphereCollider, CapsuleCollider, MeshCollider and WheelCollider.
void registerPhysicsComponents(TypeRegistry& types);

}  // namespace engine

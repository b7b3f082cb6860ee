#pragma once
// The rider's rag doll: eleven rigid bodies (pelvis, torso, head, upper and lower arms and legs)
// joined by cone-twist joints at the spine, neck, shoulders and hips and hinges at the elbows and
// knees, each limited to what a body bends.
//
// It is built in the pose the rider model stands in at that moment and wears the model's looks:
// every visible part of the model is copied onto the body nearest to it, so whatever the model is
// made of, the rag doll looks like it. The skeleton is read from the model's parts where their
// names say what they are (pelvis or hips, torso or chest, helmet or head, upper arm, forearm,
// thigh, shin, with L/R or Left/Right); what the names do not give comes from a seated pose on the
// bike.
//
//   Ragdoll          the root, tagged "Ragdoll"
//     Armature
//       Hips         the pelvis body (what the chase camera follows)
//       Spine, Head, UpperArmL, LowerArmL, UpperArmR, LowerArmR,
//       UpperLegL, LowerLegL, UpperLegR, LowerLegR

#include <array>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/physics/rigid_body.h"

namespace game::ragdoll {

// World-space joint points of a seated rider, and the rider's axes (the bike's).
struct Pose {
  engine::Vec3 pelvis, waist, neck, head;
  std::array<engine::Vec3, 2> shoulder, elbow, wrist, hip, knee, ankle;  // [0] left, [1] right
  engine::Vec3 right{1, 0, 0}, up{0, 1, 0}, forward{0, 0, 1};
  engine::Vec3 pelvisSize{0.34f, 0.16f, 0.26f};
  float headRadius = 0.14f;
};

// The pose of `model` (null: the seated pose alone), placed on `bike`.
Pose readPose(const engine::Object* model, const engine::Transform& bike);

// The names of the eleven bodies under "Armature", pelvis first.
const std::vector<std::string>& bodyNames();

// Builds the rag doll as a root object of the active scene, at rest in `pose`, with copies of the
// visible parts of `looks` (null: plain shapes).
engine::Object* build(engine::Engine& engine, const Pose& pose, const engine::Object* looks);

// Every body of a rag doll that `build` made.
std::vector<engine::RigidBody*> bodies(const engine::Object& ragdoll);

}  // namespace game::ragdoll

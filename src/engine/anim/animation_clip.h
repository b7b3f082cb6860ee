#pragma once
// Clips: keyed curves on the transforms of an object and of the objects below it, and on bool and
// float fields of their components, sampled by time.
//
// A clip file (assets/anim/NAME.json; a controller may also hold the same object in place of a
// clip's name) is
//   {"length": 3, "loop": false, "rootMotion": true,
//    "curves": [
//      {"path": "", "property": "position", "interpolation": "smooth",
//       "keys": [{"time": 0, "value": [0, 1.6, -4]}, {"time": 3, "value": [3, 1.6, 0]}]},
//      {"path": "Body/Head", "property": "rotation", "keys": [{"time": 0, "value": [0, 0, 30]}]},
//      {"path": "Body/Head", "property": "quaternion", "keys": [{"time": 0, "value": [0, 0, 0, 1]}]},
//      {"path": "Body", "property": "scale", "keys": [...]},
//      {"path": "Lamp", "component": "Light", "field": "intensity", "keys": [{"time": 0, "value": 2}]},
//      {"path": "Lamp", "component": "Light", "field": "enabled", "keys": [{"time": 1, "value": false}]}]}
//
//  - "path" names an object below the controller's own object ("" is that object itself, "A/B" a
//    grandchild). Positions, rotations and scales are local, relative to the object's parent.
//  - "rotation" keys are Euler angles in degrees, composed z, then x, then y, as everywhere in the
//    engine; each angle is interpolated on its own, so 350 to 10 turns the long way round.
//    "quaternion" keys are [x, y, z, w], normalised and interpolated component-wise (a normalised
//    linear blend), each key taken on the same side as the one before, so the turn is the short
//    one.
//  - Field curves name a component by its type on the object at "path" and one of its bool or
//    float fields; "enabled" switches the component itself. Bool curves step from key to key.
//  - "interpolation": "linear" (the default: straight between keys), "smooth" (eases out of and
//    into every key) or "step" (holds each key's value until the next key).
//  - "length" is the clip's length in seconds (default: its last key's time). Before its first
//    key a curve holds the first value, after its last key the last one.
//  - "loop" (default false): whether a state playing the clip wraps round at its end or holds the
//    last pose; a state may say otherwise.
//  - "rootMotion" (default true): the curves on the position and rotation of path "" are the
//    object's motion, not its pose. They move the object by how much they change, and only while
//    the controller applies root motion; otherwise the object stays where it is. A clip that
//    places the object itself (a camera move that must end at one spot) says false, and its root
//    curves are written as they stand, like those of any other path.

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/core/curve.h"
#include "engine/core/math.h"

namespace engine {

class Engine;

enum class ClipProperty { Position, Rotation, Scale, Field };

struct ClipCurve {
  std::string path;
  ClipProperty property = ClipProperty::Position;
  bool quaternion = false;  // rotation keyed as quaternions
  std::string component;    // Field: the component's type name
  std::string field;        // Field: the field's name ("enabled": the component's switch)
  bool boolean = false;     // Field: a bool field
  std::vector<Curve> axes;  // x, y, z (and w); one for a field

  Vec3 vectorAt(float t) const;
  Quat rotationAt(float t) const;
  float numberAt(float t) const;
};

class AnimationClip {
 public:
  std::string name;
  float length = 0;
  bool loop = false;
  bool rootMotion = true;
  std::vector<ClipCurve> curves;
  // With rootMotion: the curves that carry the root's motion (-1: none). Other curves make the pose.
  int rootPositionCurve = -1;
  int rootRotationCurve = -1;

  // The clip's time at a state's normalised time (1 is the clip's end): wrapped round when it
  // loops, else held within the clip.
  float timeAt(double normalizedTime, bool loop) const;
};

// The clip described by `doc` (see above); nullptr and `error` ("PLACE: REASON") when it is bad.
// Field curves are checked against the registered component types.
std::shared_ptr<const AnimationClip> parseAnimationClip(const nlohmann::json& doc, const std::string& name,
                                                        Engine& engine, std::string& error);

}  // namespace engine

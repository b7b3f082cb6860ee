#pragma once
// Controller files: the parameters, layers, states and transitions that animation controllers
// play. One file is read once and shared by every controller that names it.
//
// A controller file (assets/anim/NAME.json) is
//   {"parameters": [{"name": "BackToBike", "type": "bool", "default": true},
//                   {"name": "Speed", "type": "float"}],
//    "layers": [{"name": "Base", "defaultState": "ToBike",
//                "states": [
//                  {"name": "ToRider", "clip": "camera_to_rider.json", "speed": 1, "loop": false,
//                   "behaviours": [{"type": "RootMotionOff", "ColliderTestTime": 0.2}],
//                   "transitions": [{"to": "ToBike", "exitTime": 0.5, "fade": 0.1,
//                                    "conditions": [{"parameter": "BackToBike", "is": true}]}]},
//                  ...],
//                "anyState": [TRANSITION, ...]},
//               {"name": "Arms", "weight": 0.5, ...}]}
//
//  - Parameters are bool (default false) or float (default 0), each name once.
//  - Layers: the first is the base (its weight is always 1); each later one overrides, with its
//    "weight" (0 … 1, default 1), what the layers below it write for the properties its own clips
//    animate. A layer starts in its "defaultState" (default: its first state).
//  - States: "clip" is a clip file's name under assets/anim, a clip object written in place (see
//    animation_clip.h), or missing for a state that animates nothing. "speed" (default 1)
//    multiplies the clip's pace, "loop" (default: the clip's own) says whether it wraps round.
//    A state's normalised time is 0 at its clip's start and 1 at its end, and keeps counting past
//    it (2.5 is half-way through the third round); a state without a clip, or with a clip of
//    length 0, counts as if it lasted 1 s. "behaviours" are state behaviours by type name with
//    their field values.
//  - Transitions (from their state, or from any state of the layer) go to the state "to" of the
//    same layer when every condition holds: {"parameter": P, "is": true|false} for a bool,
//    {"parameter": P, "greater": X} or {"parameter": P, "less": X} for a float (strict). With
//    "exitTime" E they wait until their state's normalised time has reached E. A transition needs
//    conditions, an exit time or both. "fade" is the cross-fade's length as a fraction of the
//    destination state's length (default 0, a cut), or "fadeSeconds" gives it in seconds; "start"
//    is the destination's normalised start time (default 0).
//  - Unknown members are errors, so that a misspelt key never passes silently.

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "engine/anim/animation_clip.h"

namespace engine {

class Engine;
struct TypeInfo;

enum class ParameterType { Bool, Float };

struct AnimationParameter {
  std::string name;
  ParameterType type = ParameterType::Bool;
  float defaultValue = 0;  // a bool's is 0 or 1
};

struct TransitionCondition {
  enum class Test { IsTrue, IsFalse, Greater, Less };
  int parameter = -1;
  Test test = Test::IsTrue;
  float threshold = 0;
};

struct AnimationTransition {
  int to = -1;
  std::vector<TransitionCondition> conditions;
  std::optional<float> exitTime;
  float fade = 0;  // fraction of the destination's length, or seconds when fadeInSeconds
  bool fadeInSeconds = false;
  float start = 0;
};

struct StateBehaviourDef {
  const TypeInfo* type = nullptr;
  nlohmann::json fields;  // the entry's members but "type"
  std::string place;      // where it stands in the file, for error lines
};

struct AnimationState {
  std::string name;
  std::shared_ptr<const AnimationClip> clip;
  float speed = 1;
  bool loop = false;
  std::vector<StateBehaviourDef> behaviours;
  std::vector<AnimationTransition> transitions;

  // The clip's length in seconds at speed 1 (1 without a clip or for a clip of length 0).
  float length() const;
  // Seconds from start to end at the state's speed (its length when the speed is 0).
  float duration() const;
};

struct AnimationLayer {
  std::string name;
  float weight = 1;
  int defaultState = 0;
  std::vector<AnimationState> states;
  std::vector<AnimationTransition> anyState;

  int findState(std::string_view stateName) const;  // -1 when missing
};

class AnimationControllerData {
 public:
  std::string name;
  std::vector<AnimationParameter> parameters;
  std::vector<AnimationLayer> layers;

  int findParameter(std::string_view parameterName) const;  // -1 when missing
};

// Finds a clip file by name for a controller's states; nullptr and `error` when it cannot.
using ClipLoader = std::function<std::shared_ptr<const AnimationClip>(const std::string& name, std::string& error)>;

// The controller described by `doc` (see above); nullptr and `error` ("PLACE: REASON") when it is
// bad. Behaviour types and their field values are checked against the registered types.
std::shared_ptr<const AnimationControllerData> parseAnimationController(const nlohmann::json& doc,
                                                                        const std::string& name, Engine& engine,
                                                                        const ClipLoader& loadClip, std::string& error);

}  // namespace engine

#pragma once
// What the riders' prefabs and their animation files share: the controller's file and the paths
// of the pivots the clips turn, the same in every rider on every bike.

#include <string>
#include <vector>

#include "scene_json.h"

namespace world_gen::rider_rig {

inline constexpr const char* kController = "rider.json";
inline constexpr const char* kUpper = "Upper";
inline constexpr const char* kHead = "Upper/Head";
inline constexpr const char* kArmL = "GripL/ArmL";
inline constexpr const char* kArmR = "GripR/ArmR";
inline constexpr const char* kElbowL = "GripL/ArmL/ElbowL";
inline constexpr const char* kElbowR = "GripR/ArmR/ElbowR";
inline constexpr const char* kLegL = "HipL/LegL";
inline constexpr const char* kLegR = "HipR/LegR";

// Where a bike seats its rider's joints, in the rider's space; [0] the left side, [1] the right.
// The frames are Euler angles as the files write them: a grip's y runs up the arm to the
// shoulder with z toward the elbow, a hip's y from the boot up to the hip with z toward the knee.
struct Joints {
  std::string bike;
  V3 pelvis, neck;
  V3 shoulder[2], elbow[2], grip[2], gripFrame[2];
  V3 hip[2], hipFrame[2];
};

// The joints of every bike's seat.
std::vector<Joints> seatJoints();

}  // namespace world_gen::rider_rig

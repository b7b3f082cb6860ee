// The riders' animation: one controller with the six states the rider's animation component asks
// for, and their clips. The clips turn the pivots of the rider's body from rest (rider_rig.h), so
// the same files move every rider on every bike relative to the pose that bike seats it in.
//
// Angles in degrees; a positive x turn leans the body forward, a negative z turn leans it to the
// right, and a turn of a leg about its own y swings the knee out (positive on the right). The arms
// follow the body from their grips, the hands staying on the bars.

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/math.h"
#include "rider_rig.h"
#include "world.h"

namespace world_gen {

namespace {

struct Pose {
  V3 upper;          // the body above the saddle, about the middle of the pelvis
  V3 head;           // the head about the neck, after the body
  double kneeL = 0;  // the legs about the line from hip to boot
  double kneeR = 0;
};

struct Key {
  double time;
  Pose pose;
};

// How the rider hangs off into a turn, by the share of the turn clip (1/40 of it per degree of the
// bike's lean): the body's and the head's lean to the inside and the inside knee's swing out.
// Most of it comes in the first 20 degrees, the leans a ride mostly sees.
struct HangOff {
  double share, body, head, knee;
};
constexpr HangOff kHangOff[] = {{0, 0, 0, 0}, {0.25, 8, 3, 12}, {0.5, 13, 5, 20}, {1, 18, 7, 28}};
// How far the body leans forward through a turn: near the fast states' tucks, so that going from
// riding straight into a lean and back hardly moves it up or down.
constexpr double kTurnPitch = 13, kTurnHead = -10;

double fine(double v) {
  const double r = std::round(v * 1e6) / 1e6;
  return r == 0 ? 0 : r;
}
Json num(double v) {
  const double r = fine(v);
  if (r == std::floor(r)) return static_cast<int64_t>(r);
  return r;
}
Json angles(V3 v) { return Json::array({num(v.x), num(v.y), num(v.z)}); }

Json curve(const char* path, const char* property, const char* interpolation, const std::vector<Key>& keys,
           const std::function<Json(const Pose&)>& value) {
  Json c = {{"path", path}, {"property", property}, {"interpolation", interpolation}, {"keys", Json::array()}};
  for (const Key& k : keys) c["keys"].push_back({{"time", num(k.time)}, {"value", value(k.pose)}});
  return c;
}

engine::Vec3 toVec(V3 v) { return {static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z)}; }

// The smallest turn that takes the direction `from` to `to` (both of length 1).
engine::Quat turnBetween(engine::Vec3 from, engine::Vec3 to) {
  const engine::Vec3 axis = engine::cross(from, to);
  if (axis.magnitude() < 1e-7f) return engine::Quat::identity();
  const float degrees = std::acos(std::clamp(engine::dot(from, to), -1.0f, 1.0f)) * engine::kRad2Deg;
  const engine::Quat turn = engine::Quat::angleAxis(degrees, axis);
  return (turn * from - to).magnitude() < 1e-4f ? turn : engine::Quat::angleAxis(-degrees, axis);
}

// The signed angle from `a` to `b` about x, both in the y-z plane.
float angleAboutX(engine::Vec3 a, engine::Vec3 b) {
  return std::atan2(a.y * b.z - a.z * b.y, a.y * b.y + a.z * b.z) * engine::kRad2Deg;
}

// How an arm moves, from its grip, to reach up to where the body's turn takes its shoulder: the
// elbow bends or opens to the shoulder's new distance, and the whole arm swings toward its new
// direction. Each bike's seat needs a little more or less; the clips take the mean of the bikes,
// turns worked out in each grip's own frame, where every bike's arm bends alike.
struct ArmMove {
  engine::Quat arm;
  float elbow = 0;
};

ArmMove armMove(V3 upper, size_t side) {
  const engine::Quat body = engine::Quat::euler(toVec(upper));
  const engine::Vec3 x{1, 0, 0}, y{0, 1, 0};
  engine::Quat sum{0, 0, 0, 0};
  float elbowSum = 0;
  const auto seats = rider_rig::seatJoints();
  for (const rider_rig::Joints& j : seats) {
    const engine::Quat frame = engine::Quat::euler(toVec(j.gripFrame[side]));
    const engine::Vec3 grip = toVec(j.grip[side]), pelvis = toVec(j.pelvis);
    const engine::Vec3 elbow = frame.inverse() * (toVec(j.elbow[side]) - grip);
    const engine::Vec3 shoulder = frame.inverse() * (toVec(j.shoulder[side]) - grip);
    const engine::Vec3 moved = frame.inverse() * (pelvis + body * (toVec(j.shoulder[side]) - pelvis) - grip);
    // The elbow's angle for the new reach, bent the way it already is.
    const engine::Vec3 upperArm = shoulder - elbow;
    const float a = elbow.magnitude(), b = upperArm.magnitude(), reach = moved.magnitude();
    const float cosine = std::clamp((reach * reach - a * a - b * b) / (2 * a * b), -1.0f, 1.0f);
    const float rest = angleAboutX(elbow, upperArm);
    const float wanted = std::copysign(std::acos(cosine) * engine::kRad2Deg, rest);
    const float bend = wanted - rest;
    const engine::Vec3 end = elbow + engine::Quat::angleAxis(bend, x) * upperArm;
    // Back onto the frame's y, then over to the shoulder's new direction.
    const engine::Quat onto = engine::Quat::angleAxis(angleAboutX(end, y), x);
    const engine::Quat turn = turnBetween(y, moved.normalized()) * onto;
    const float sign = sum.x * turn.x + sum.y * turn.y + sum.z * turn.z + sum.w * turn.w < 0 ? -1.0f : 1.0f;
    sum = {sum.x + sign * turn.x, sum.y + sign * turn.y, sum.z + sign * turn.z, sum.w + sign * turn.w};
    elbowSum += bend;
  }
  return {sum.normalized(), elbowSum / static_cast<float>(seats.size())};
}

Json armTurn(V3 upper, size_t side) {
  const engine::Quat q = armMove(upper, side).arm;
  return Json::array({num(q.x), num(q.y), num(q.z), num(q.w)});
}
Json elbowTurn(V3 upper, size_t side) { return angles({armMove(upper, side).elbow, 0, 0}); }

// A clip file: one curve a line.
std::string clipText(double length, bool loop, const char* interpolation, const std::vector<Key>& keys) {
  const std::vector<Json> curves = {
      curve(rider_rig::kUpper, "rotation", interpolation, keys, [](const Pose& p) { return angles(p.upper); }),
      curve(rider_rig::kHead, "rotation", interpolation, keys, [](const Pose& p) { return angles(p.head); }),
      curve(rider_rig::kArmL, "quaternion", interpolation, keys, [](const Pose& p) { return armTurn(p.upper, 0); }),
      curve(rider_rig::kArmR, "quaternion", interpolation, keys, [](const Pose& p) { return armTurn(p.upper, 1); }),
      curve(rider_rig::kElbowL, "rotation", interpolation, keys, [](const Pose& p) { return elbowTurn(p.upper, 0); }),
      curve(rider_rig::kElbowR, "rotation", interpolation, keys, [](const Pose& p) { return elbowTurn(p.upper, 1); }),
      curve(rider_rig::kLegL, "rotation", interpolation, keys,
            [](const Pose& p) {
              return angles({0, -p.kneeL, 0});
            }),
      curve(rider_rig::kLegR, "rotation", interpolation, keys,
            [](const Pose& p) {
              return angles({0, p.kneeR, 0});
            }),
  };
  std::string text =
      "{\"length\": " + num(length).dump() + ", \"loop\": " + (loop ? "true" : "false") + ",\n \"curves\": [\n";
  for (size_t i = 0; i < curves.size(); ++i) text += "  " + curves[i].dump() + (i + 1 < curves.size() ? ",\n" : "]}\n");
  return text;
}

std::string turnClip(bool right) {
  const double side = right ? -1 : 1;
  std::vector<Key> keys;
  for (const HangOff& h : kHangOff) {
    Pose lean{{kTurnPitch, 0, side * h.body}, {kTurnHead, 0, side * h.head}};
    (right ? lean.kneeR : lean.kneeL) = h.knee;
    keys.push_back({h.share, lean});
  }
  // Linear between the keys, so that the pose follows the lean degree by degree.
  return clipText(1, false, "linear", keys);
}

}  // namespace

std::vector<std::pair<std::string, std::string>> buildRiderAnimations() {
  std::vector<std::pair<std::string, std::string>> files;
  // Standing: sitting up, breathing, and a look to the side now and then.
  files.emplace_back("rider_idle.json", clipText(5, true, "smooth",
                                                 {{0, {{-5, 0, 0}, {0, 0, 0}}},
                                                  {1.2, {{-4.4, 0, 0}, {0, 0, 0}}},
                                                  {1.8, {{-4, 0, 0}, {2, 16, 0}}},
                                                  {2.8, {{-4.4, 0, 0}, {2, 16, 0}}},
                                                  {3.4, {{-4.8, 0, 0}, {0, 0, 0}}},
                                                  {5, {{-5, 0, 0}, {0, 0, 0}}}}));
  // Pulling away: a little forward, eyes up the road.
  files.emplace_back("rider_acc.json",
                     clipText(1, false, "smooth", {{0, {{6, 0, 0}, {-5, 0, 0}}}, {1, {{6, 0, 0}, {-5, 0, 0}}}}));
  // Fast: down behind the bars.
  files.emplace_back("rider_in_speed.json",
                     clipText(1, false, "smooth", {{0, {{14, 0, 0}, {-11, 0, 0}}}, {1, {{14, 0, 0}, {-11, 0, 0}}}}));
  // Cruising fast and upright: tucked in, rocking gently with the road.
  files.emplace_back(
      "rider_in_speed_cont.json",
      clipText(2, true, "smooth",
               {{0, {{16, 0, 0}, {-12, 0, 0}}}, {1, {{15, 0, 0}, {-11, 0, 0}}}, {2, {{16, 0, 0}, {-12, 0, 0}}}}));
  files.emplace_back("rider_right_turn.json", turnClip(true));
  files.emplace_back("rider_left_turn.json", turnClip(false));

  // No clip moves the rider's root, which stays in the seat. The turn states still hold root
  // motion off while they play, as a lean that moved the root would have to.
  files.emplace_back(rider_rig::kController,
                     "{\"layers\": [{\"name\": \"Base\", \"defaultState\": \"Idle\", \"states\": [\n"
                     "  {\"name\": \"Idle\", \"clip\": \"rider_idle.json\"},\n"
                     "  {\"name\": \"acc\", \"clip\": \"rider_acc.json\"},\n"
                     "  {\"name\": \"InSpeed\", \"clip\": \"rider_in_speed.json\"},\n"
                     "  {\"name\": \"RightTurn\", \"clip\": \"rider_right_turn.json\", \"loop\": false,\n"
                     "   \"behaviours\": [{\"type\": \"RootMotionOff\"}]},\n"
                     "  {\"name\": \"LeftTurn\", \"clip\": \"rider_left_turn.json\", \"loop\": false,\n"
                     "   \"behaviours\": [{\"type\": \"RootMotionOff\"}]},\n"
                     "  {\"name\": \"InSpeedCont\", \"clip\": \"rider_in_speed_cont.json\"}]}]}\n");
  return files;
}

}  // namespace world_gen

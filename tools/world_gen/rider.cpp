// The four riders on each ride bike, built from primitives. The ride shows the chosen one, so
// every bike carries all four, seated as that bike seats its rider: the pose (where each part of
// the body sits) belongs to the bike, the look (suit, trim, helmet, visor, boots and build) to the
// rider.

#include <array>
#include <cmath>
#include <cstdint>
#include <string>

#include "engine/core/math.h"
#include "rider_rig.h"
#include "world.h"

namespace world_gen {

namespace {

struct PartPose {
  V3 position, rotation;
};

// The parts in the order the files list them; a left part has a mirrored right one.
enum Part { Pelvis, Torso, Back, Neck, Helmet, Visor, Chin, UpperArm, Forearm, Glove, Thigh, Shin, Boot, kParts };
constexpr bool kPaired[kParts] = {false, false, false, false, false, false, false, true, true, true, true, true, true};
const char* const kPartNames[kParts] = {"Pelvis",   "Torso",   "Back",  "Neck",  "Helmet", "Visor", "Chin",
                                        "UpperArm", "Forearm", "Glove", "Thigh", "Shin",   "Boot"};

struct Seat {
  const char* bike;
  V3 offset;
  std::array<PartPose, kParts> parts;  // centre parts and the left ones
};

// Each bike's seat, from its saddle, bars and pegs.
const Seat kSeats[] = {
    {"naked",
     {0, 0, 0},
     {{{{0, 0.26, -0.4}, {0, 0, 0}},
       {{0, 0.4618, -0.3063}, {22, 0, 0}},
       {{0, 0.4818, -0.4083}, {22, 0, 0}},
       {{0, 0.7236, -0.1977}, {26.5651, 0, 0}},
       {{0, 0.9036, -0.1002}, {0, 0, 0}},
       {{0, 0.9036, 0.0248}, {10, 0, 0}},
       {{0, 0.8136, -0.0202}, {0, 0, 0}},
       {{-0.2739, 0.5539, -0.1541}, {136.9695, -55.045, 0}},
       {{-0.3439, 0.4221, 0.0523}, {98.4907, 5.3734, 0}},
       {{-0.33, 0.4, 0.2}, {0, 0, 0}},
       {{-0.1747, 0.1464, -0.1765}, {111.8207, -13.069, 0}},
       {{-0.196, -0.1086, -0.1165}, {139.6081, 169.7348, 0}},
       {{-0.17, -0.3, -0.2}, {0, 0, 0}}}}},
    {"tourer",
     {0, 0, 0},
     {{{{0, 0.28, -0.44}, {0, 0, 0}},
       {{0, 0.4986, -0.4139}, {6, 0, 0}},
       {{0, 0.5186, -0.5233}, {6, 0, 0}},
       {{0, 0.7773, -0.3727}, {26.5651, 0, 0}},
       {{0, 0.9573, -0.2915}, {0, 0, 0}},
       {{0, 0.9573, -0.1665}, {10, 0, 0}},
       {{0, 0.8673, -0.2115}, {0, 0, 0}},
       {{-0.2552, 0.6246, -0.2894}, {128.1564, -33.5295, 0}},
       {{-0.3252, 0.496, -0.0455}, {103.8704, -1.9082, 0}},
       {{-0.33, 0.46, 0.1}, {0, 0, 0}},
       {{-0.1769, 0.1731, -0.2144}, {109.9959, -13.5057, 0}},
       {{-0.2031, -0.0819, -0.1444}, {142.3147, 170.3195, 0}},
       {{-0.18, -0.28, -0.22}, {0, 0, 0}}}}},
    {"dirt",
     {0, 0, 0},
     {{{{0, 0.36, -0.28}, {0, 0, 0}},
       {{0, 0.5726, -0.2195}, {14, 0, 0}},
       {{0, 0.5926, -0.3263}, {14, 0, 0}},
       {{0, 0.8451, -0.144}, {26.5651, 0, 0}},
       {{0, 1.0251, -0.0545}, {0, 0, 0}},
       {{0, 1.0251, 0.0705}, {10, 0, 0}},
       {{0, 0.9351, 0.0255}, {0, 0, 0}},
       {{-0.2925, 0.6797, -0.1888}, {134.649, -106.2097, 0}},
       {{-0.3825, 0.5672, -0.0693}, {92.7358, 4.7747, 0}},
       {{-0.37, 0.56, 0.08}, {0, 0, 0}},
       {{-0.1747, 0.2018, -0.0812}, {124.7376, -14.7981, 0}},
       {{-0.196, -0.0932, -0.0512}, {137.8416, 170.0956, 0}},
       {{-0.17, -0.28, -0.14}, {0, 0, 0}}}}},
    {"cruiser",
     {0, -0.07, 0},
     {{{{0, 0.14, -0.42}, {0, 0, 0}},
       {{0, 0.3586, -0.4461}, {-6, 0, 0}},
       {{0, 0.3786, -0.5555}, {-6, 0, 0}},
       {{0, 0.6373, -0.4573}, {26.5651, 0, 0}},
       {{0, 0.8173, -0.3885}, {0, 0, 0}},
       {{0, 0.8173, -0.2635}, {10, 0, 0}},
       {{0, 0.7273, -0.3085}, {0, 0, 0}},
       {{-0.2864, 0.5029, -0.3846}, {119.7267, -47.7289, 0}},
       {{-0.3864, 0.4493, -0.1485}, {82.049, -1.3929, 0}},
       {{-0.39, 0.47, 0}, {0, 0, 0}},
       {{-0.1646, 0.1235, -0.1785}, {86.5723, -9.5064, 0}},
       {{-0.2158, -0.0315, 0.1915}, {138.476, -5.4458, 0}},
       {{-0.23, -0.22, 0.4}, {0, 0, 0}}}}},
    {"cafe",
     {0, 0, 0},
     {{{{0, 0.26, -0.42}, {0, 0, 0}},
       {{0, 0.4373, -0.2802}, {34, 0, 0}},
       {{0, 0.4573, -0.3714}, {34, 0, 0}},
       {{0, 0.6745, -0.1254}, {26.5651, 0, 0}},
       {{0, 0.8545, -0.0169}, {0, 0, 0}},
       {{0, 0.8545, 0.1081}, {10, 0, 0}},
       {{0, 0.7645, 0.0631}, {0, 0, 0}},
       {{-0.2638, 0.4934, -0.0915}, {143.8331, -56.4929, 0}},
       {{-0.3088, 0.3312, 0.0987}, {105.9279, 11.5216, 0}},
       {{-0.28, 0.29, 0.24}, {0, 0, 0}},
       {{-0.1808, 0.1465, -0.198}, {111.7947, -14.7676, 0}},
       {{-0.202, -0.0785, -0.168}, {128.9556, 169.4609, 0}},
       {{-0.17, -0.24, -0.28}, {0, 0, 0}}}}},
    {"supermoto",
     {0, 0, 0},
     {{{{0, 0.34, -0.26}, {0, 0, 0}},
       {{0, 0.5545, -0.208}, {12, 0, 0}},
       {{0, 0.5745, -0.3156}, {12, 0, 0}},
       {{0, 0.8291, -0.141}, {26.5651, 0, 0}},
       {{0, 1.0091, -0.0536}, {0, 0, 0}},
       {{0, 1.0091, 0.0714}, {10, 0, 0}},
       {{0, 0.9191, 0.0264}, {0, 0, 0}},
       {{-0.289, 0.6568, -0.1463}, {138.4705, -84.3844, 0}},
       {{-0.369, 0.5322, 0.0117}, {94.6823, 7.2913, 0}},
       {{-0.35, 0.52, 0.16}, {0, 0, 0}},
       {{-0.1768, 0.1822, -0.0615}, {124.6075, -15.4524, 0}},
       {{-0.1981, -0.1028, -0.0415}, {134.324, 169.9494, 0}},
       {{-0.17, -0.28, -0.14}, {0, 0, 0}}}}},
    {"sport",
     {0, 0, 0},
     {{{{0, 0.26, -0.36}, {0, 0, 0}},
       {{0, 0.4215, -0.1993}, {40, 0, 0}},
       {{0, 0.4415, -0.2836}, {40, 0, 0}},
       {{0, 0.643, -0.0236}, {26.5651, 0, 0}},
       {{0, 0.823, 0.09}, {0, 0, 0}},
       {{0, 0.823, 0.215}, {10, 0, 0}},
       {{0, 0.733, 0.17}, {0, 0, 0}},
       {{-0.2696, 0.4594, -0.0088}, {145.5051, -69.4782, 0}},
       {{-0.3146, 0.2929, 0.1605}, {106.6125, 13.9118, 0}},
       {{-0.28, 0.25, 0.3}, {0, 0, 0}},
       {{-0.1797, 0.1499, -0.1363}, {110.8585, -14.3634, 0}},
       {{-0.1959, -0.0551, -0.1163}, {123.7141, 168.9388, 0}},
       {{-0.16, -0.2, -0.24}, {0, 0, 0}}}}},
};

struct RiderLook {
  Rgb suit, trim, helmet, visor, boots;
  double girth;  // widens (or slims) the body and the limbs; their lengths stay, so hands and feet keep their places
};

Rgb rgb(unsigned hexColour) {
  return {((hexColour >> 16) & 0xFF) / 255.0, ((hexColour >> 8) & 0xFF) / 255.0, (hexColour & 0xFF) / 255.0, 1};
}

// Rider 1 keeps the look the first bike's rider always had; the others differ in every colour
// that shows from the chase camera (back panel, helmet, suit), and two in build.
const RiderLook kLooks[4] = {
    {rgb(0x2B2F36), rgb(0xC8202A), rgb(0xE8E8E8), rgb(0x20262E), rgb(0x1A1A1C), 1.0},
    {rgb(0xF0F0F0), rgb(0x1F56C8), rgb(0x1F3F9E), rgb(0xD9A21B), rgb(0xE2E2E2), 1.0},
    {rgb(0x1C1C1F), rgb(0xF06A1F), rgb(0xF06A1F), rgb(0x111113), rgb(0xB04A16), 0.88},
    {rgb(0x2F6B3C), rgb(0xF2C230), rgb(0xF2C230), rgb(0x3FA0E0), rgb(0x4A3020), 1.14},
};

// A seat's numbers keep their tenths of a millimetre: hands stay on their grips.
double fine(double v) {
  const double r = std::round(v * 1e4) / 1e4;
  return r == 0 ? 0 : r;  // no "-0" in the files
}
Json fineJson(double v) {
  const double r = fine(v);
  if (r == std::floor(r)) return static_cast<int64_t>(r);
  return r;
}
Json exact(V3 v) { return Json::array({fineJson(v.x), fineJson(v.y), fineJson(v.z)}); }
V3 fine(V3 v) { return {fine(v.x), fine(v.y), fine(v.z)}; }

engine::Vec3 toVec(V3 v) { return {static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z)}; }
V3 toV3(engine::Vec3 v) { return {v.x, v.y, v.z}; }
V3 minus(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
double distance(V3 a, V3 b) {
  const V3 d = minus(a, b);
  return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
}
// Euler angles within (-180, 180], as a person would write them.
V3 readableEuler(engine::Quat q) {
  const engine::Vec3 e = q.eulerAngles();
  auto half = [](double a) { return a > 180 ? a - 360 : a; };
  return fine(V3{half(e.x), half(e.y), half(e.z)});
}

struct Shape {
  const char* mesh;
  V3 scale;
  Rgb colour;
};

// A part where the seat puts it, in the rider's own space.
struct Placed {
  std::string name;
  PartPose pose;
  Shape shape;
};

// A group in the rider: a pivot at `origin`, turned by `frame` (written as Euler angles), whose
// parts keep the places the seat gave them.
struct Group {
  V3 origin;
  V3 frameEuler;  // as written
};

Json part(const Placed& p, const Group& in) {
  Json o = {{"name", p.name}};
  V3 position = minus(p.pose.position, in.origin);
  V3 rotation = p.pose.rotation;
  if (in.frameEuler.x != 0 || in.frameEuler.y != 0 || in.frameEuler.z != 0) {
    const engine::Quat back = engine::Quat::euler(toVec(in.frameEuler)).inverse();
    position = toV3(back * toVec(position));
    rotation = readableEuler(back * engine::Quat::euler(toVec(p.pose.rotation)));
  }
  if (fine(position.x) != 0 || fine(position.y) != 0 || fine(position.z) != 0) o["position"] = exact(position);
  if (fine(rotation.x) != 0 || fine(rotation.y) != 0 || fine(rotation.z) != 0) o["rotation"] = exact(rotation);
  o["scale"] = exact(p.shape.scale);
  addComponent(o, meshRenderer({p.shape.mesh, p.shape.colour}));
  return o;
}

Json pivot(const std::string& name, const Group& g, const Group& parent) {
  Json o = {{"name", name}};
  const V3 at = minus(g.origin, parent.origin);
  if (at.x != 0 || at.y != 0 || at.z != 0) o["position"] = exact(at);
  if (g.frameEuler.x != 0 || g.frameEuler.y != 0 || g.frameEuler.z != 0) o["rotation"] = exact(g.frameEuler);
  return o;
}

// A seat's part on one side: the centre and left parts as the seat gives them, the right ones
// mirrored.
PartPose onSide(const Seat& seat, int p, int side) {
  PartPose pose = seat.parts[p];
  if (side == 2) {
    pose.position.x = -pose.position.x;
    pose.rotation.y = -pose.rotation.y;
    pose.rotation.z = -pose.rotation.z;
  }
  return pose;
}

// The two ends of a limb drawn as a capsule `halfLength` long each way from its centre.
std::pair<V3, V3> limbEnds(const PartPose& limb, double halfLength) {
  const engine::Vec3 axis = engine::Quat::euler(toVec(limb.rotation)) * engine::Vec3{0, 1, 0};
  const V3 c = limb.position;
  const double h = halfLength;
  return {{c.x + axis.x * h, c.y + axis.y * h, c.z + axis.z * h},
          {c.x - axis.x * h, c.y - axis.y * h, c.z - axis.z * h}};
}
V3 endNearer(const PartPose& limb, double halfLength, V3 to) {
  const auto [a, b] = limbEnds(limb, halfLength);
  return distance(a, to) <= distance(b, to) ? a : b;
}
V3 endFarther(const PartPose& limb, double halfLength, V3 to) {
  const auto [a, b] = limbEnds(limb, halfLength);
  return distance(a, to) <= distance(b, to) ? b : a;
}

// A frame whose y runs along `along` and whose z leans toward `toward`.
V3 frameAlong(engine::Vec3 along, engine::Vec3 toward) {
  const engine::Vec3 up = along.normalized();
  const engine::Vec3 forward = (toward - up * engine::dot(toward, up)).normalized();
  return readableEuler(engine::Quat::lookRotation(forward, up));
}

constexpr double kUpperArmHalf = 0.15, kForearmHalf = 0.15, kThighHalf = 0.225;

rider_rig::Joints jointsOf(const Seat& seat) {
  rider_rig::Joints j;
  j.bike = seat.bike;
  j.pelvis = fine(seat.parts[Pelvis].position);
  j.neck = fine(seat.parts[Neck].position);
  const V3 torsoTop = toV3(toVec(seat.parts[Torso].position) +
                           engine::Quat::euler(toVec(seat.parts[Torso].rotation)) * engine::Vec3{0, 0.2375f, 0});
  for (int side : {1, 2}) {
    const size_t i = static_cast<size_t>(side - 1);
    j.shoulder[i] = fine(endNearer(onSide(seat, UpperArm, side), kUpperArmHalf, torsoTop));
    j.grip[i] = fine(onSide(seat, Glove, side).position);
    // The elbow between the forearm's far end and the upper arm's near one, which the seat puts
    // within a few millimetres of each other.
    const V3 forearmEnd = endFarther(onSide(seat, Forearm, side), kForearmHalf, j.grip[i]);
    const V3 upperArmEnd = endFarther(onSide(seat, UpperArm, side), kUpperArmHalf, torsoTop);
    j.elbow[i] = fine(
        V3{(forearmEnd.x + upperArmEnd.x) / 2, (forearmEnd.y + upperArmEnd.y) / 2, (forearmEnd.z + upperArmEnd.z) / 2});
    j.gripFrame[i] = frameAlong(toVec(j.shoulder[i]) - toVec(j.grip[i]), toVec(j.elbow[i]) - toVec(j.grip[i]));
    const PartPose thigh = onSide(seat, Thigh, side);
    j.hip[i] = fine(endNearer(thigh, kThighHalf, j.pelvis));
    const V3 knee = endFarther(thigh, kThighHalf, j.pelvis);
    j.hipFrame[i] =
        frameAlong(toVec(j.hip[i]) - toVec(onSide(seat, Boot, side).position), toVec(knee) - toVec(j.hip[i]));
  }
  return j;
}

Json rider(const std::string& name, const Seat& seat, const RiderLook& look) {
  Json r = node(name);
  addComponent(r, {{"type", "AnimationController"}, {"controller", rider_rig::kController}, {"applyRootMotion", true}});
  addComponent(r, {{"type", "animController"}});
  const double g = look.girth;
  const Rgb neck = rgb(0x2B2B2E);
  const Shape shapes[kParts] = {
      {"box", {0.34 * g, 0.16, 0.26}, look.suit},
      {"box", {0.38 * g, 0.475, 0.24}, look.suit},
      {"box", {0.3 * g, 0.35, 0.04}, look.trim},
      {"cylinder", {0.12, 0.0335, 0.12}, neck},
      {"sphere", {0.27, 0.29, 0.31}, look.helmet},
      {"box", {0.2, 0.09, 0.08}, look.visor},
      {"box", {0.17, 0.07, 0.12}, look.helmet},
      {"capsule", {0.11 * g, kUpperArmHalf, 0.11 * g}, look.suit},
      {"capsule", {0.096 * g, kForearmHalf, 0.096 * g}, look.suit},
      {"sphere", {0.085, 0.085, 0.085}, look.trim},
      {"capsule", {0.15 * g, kThighHalf, 0.15 * g}, look.suit},
      {"capsule", {0.12 * g, 0.225, 0.12 * g}, look.suit},
      {"box", {0.1, 0.09, 0.25}, look.boots},
  };
  auto placed = [&](int p, int side) {
    return Placed{std::string(kPartNames[p]) + (side == 1   ? "L"
                                                : side == 2 ? "R"
                                                            : ""),
                  onSide(seat, p, side), shapes[p]};
  };
  const rider_rig::Joints j = jointsOf(seat);
  const Group rider{};

  // The body above the saddle turns about the middle of the pelvis and the head about the neck,
  // both from an unturned rest, so that one set of clips serves every bike's seat.
  addChild(r, part(placed(Pelvis, 0), rider));
  const Group upper{j.pelvis, {}};
  Json u = pivot(rider_rig::kUpper, upper, rider);
  for (int p : {Torso, Back, Neck}) addChild(u, part(placed(p, 0), upper));
  const Group head{j.neck, {}};
  Json h = pivot("Head", head, upper);
  for (int p : {Helmet, Visor, Chin}) addChild(h, part(placed(p, 0), head));
  addChild(u, std::move(h));
  addChild(r, std::move(u));

  // An arm hangs from its grip, in a frame along the line up to its shoulder with the elbow
  // forward: the hand stays on the bar while the arm swings and bends after the shoulder. A leg
  // turns in a frame along the line from its boot up to its hip: the knee swings out while the
  // boot stays on its peg.
  for (int side : {1, 2}) {
    const size_t i = static_cast<size_t>(side - 1);
    const char* s = side == 1 ? "L" : "R";
    const Group grip{j.grip[i], j.gripFrame[i]};
    Json frame = pivot(std::string("Grip") + s, grip, rider);
    Json arm = {{"name", std::string("Arm") + s}};
    for (int p : {Forearm, Glove}) addChild(arm, part(placed(p, side), grip));
    // The elbow rests unturned in the grip's frame.
    const engine::Quat toGrip = engine::Quat::euler(toVec(j.gripFrame[i])).inverse();
    Json elbow = {{"name", std::string("Elbow") + s},
                  {"position", exact(toV3(toGrip * (toVec(j.elbow[i]) - toVec(j.grip[i]))))}};
    const Group atElbow{j.elbow[i], j.gripFrame[i]};
    addChild(elbow, part(placed(UpperArm, side), atElbow));
    addChild(arm, std::move(elbow));
    addChild(frame, std::move(arm));
    addChild(r, std::move(frame));
  }
  for (int side : {1, 2}) {
    const size_t i = static_cast<size_t>(side - 1);
    const char* s = side == 1 ? "L" : "R";
    const Group hip{j.hip[i], j.hipFrame[i]};
    Json frame = pivot(std::string("Hip") + s, hip, rider);
    Json leg = {{"name", std::string("Leg") + s}};
    for (int p : {Thigh, Shin, Boot}) addChild(leg, part(placed(p, side), hip));
    addChild(frame, std::move(leg));
    addChild(r, std::move(frame));
  }
  return r;
}

}  // namespace

std::vector<rider_rig::Joints> rider_rig::seatJoints() {
  std::vector<Joints> all;
  for (const Seat& seat : kSeats) all.push_back(jointsOf(seat));
  return all;
}

std::vector<std::pair<std::string, Json>> buildRiderSets() {
  std::vector<std::pair<std::string, Json>> sets;
  for (const Seat& seat : kSeats) {
    Json riders = node("Riders", seat.offset);
    for (int i = 0; i < 4; ++i) {
      Json r = rider("Rider" + std::to_string(i + 1), seat, kLooks[i]);
      // Rider 1 shows until the ride switches to the chosen one.
      if (i > 0) r["active"] = false;
      addChild(riders, std::move(r));
    }
    sets.emplace_back(std::string("riders_") + seat.bike, std::move(riders));
  }
  return sets;
}

}  // namespace world_gen

// The garage's display models, made from the ride's own prefabs so that the bike and the rider on
// show are the ones ridden: each bike's visible parts without its physics, controllers and riders,
// standing on its wheels at y = 0; and the four riders, standing, in the parts and looks they wear
// in the ride.

#include <cmath>
#include <cstdint>
#include <string>

#include "world.h"

namespace world_gen {

namespace {

// Four decimals, as the ride's prefabs are written; whole numbers without a decimal point.
Json round4(double v) {
  const double r = std::round(v * 10000) / 10000;
  if (r == std::floor(r)) return static_cast<int64_t>(r);
  return r;
}

V3 positionOf(const Json& o) {
  if (!o.contains("position")) return {};
  const Json& p = o["position"];
  return {p[0].get<double>(), p[1].get<double>(), p[2].get<double>()};
}

const Json* childNamed(const Json& o, const std::string& name) {
  if (!o.contains("children")) return nullptr;
  for (const Json& c : o["children"])
    if (c.value("name", "") == name) return &c;
  return nullptr;
}

}  // namespace

bool buildGarageBike(const Json& rideBike, Json& out, std::string& error) {
  const std::string name = rideBike.value("name", "");
  // The wheel models ride under their wheel colliders; on show they sit where the colliders hold
  // them at rest.
  Json wheels = Json::array();
  double lowest = 0;
  for (const char* collider : {"coll_front_wheel", "coll_rear_wheel"}) {
    const Json* c = childNamed(rideBike, collider);
    if (!c || !c->contains("children") || (*c)["children"].empty()) {
      error = name + ": no wheel under " + collider;
      return false;
    }
    Json wheel = (*c)["children"][0];
    const V3 at = positionOf(*c), own = positionOf(wheel);
    const V3 p{at.x + own.x, at.y + own.y, at.z + own.z};
    const double radius = wheel.contains("scale") ? wheel["scale"][1].get<double>() / 2 : 0.5;
    lowest = std::min(lowest, p.y - radius);
    wheel["position"] = Json::array({round4(p.x), round4(p.y), round4(p.z)});
    wheels.push_back(std::move(wheel));
  }
  // Everything is lifted so that the tyres stand on y = 0.
  const double lift = -lowest;
  auto lifted = [&](Json part) {
    const V3 p = positionOf(part);
    part["position"] = Json::array({round4(p.x), round4(p.y + lift), round4(p.z)});
    return part;
  };
  out = {{"name", name}};
  for (Json& w : wheels) addChild(out, lifted(std::move(w)));
  for (const char* part : {"SwingArm", "Steering", "Dash", "Body"}) {
    const Json* p = childNamed(rideBike, part);
    if (!p) {
      error = name + ": no " + part;
      return false;
    }
    addChild(out, lifted(*p));
  }
  return true;
}

namespace {

struct Pose {
  const char* part;
  V3 position, rotation;
};

// Standing upright, facing +z, feet on y = 0, arms hanging a little out from the body.
const Pose kStanding[] = {
    {"Pelvis", {0, 0.93, 0}, {}},
    {"Torso", {0, 1.2, 0}, {}},
    {"Back", {0, 1.22, -0.14}, {}},
    {"Neck", {0, 1.47, 0}, {}},
    {"Helmet", {0, 1.63, 0}, {}},
    {"Visor", {0, 1.64, 0.125}, {10, 0, 0}},
    {"Chin", {0, 1.54, 0.08}, {}},
    {"UpperArmL", {-0.241, 1.252, 0}, {0, 0, -8}},
    {"ForearmL", {-0.283, 0.955, 0.02}, {-6, 0, -8}},
    {"GloveL", {-0.305, 0.79, 0.04}, {}},
    {"ThighL", {-0.11, 0.7, 0}, {}},
    {"ShinL", {-0.11, 0.3, 0}, {}},
    {"BootL", {-0.11, 0.045, 0.04}, {}},
    {"UpperArmR", {0.241, 1.252, 0}, {0, 0, 8}},
    {"ForearmR", {0.283, 0.955, 0.02}, {-6, 0, 8}},
    {"GloveR", {0.305, 0.79, 0.04}, {}},
    {"ThighR", {0.11, 0.7, 0}, {}},
    {"ShinR", {0.11, 0.3, 0}, {}},
    {"BootR", {0.11, 0.045, 0.04}, {}},
};

// A part anywhere below `o`, so the riders may group their parts as their animation needs.
const Json* partNamed(const Json& o, const std::string& name) {
  if (!o.contains("children")) return nullptr;
  for (const Json& c : o["children"]) {
    if (c.value("name", "") == name) return &c;
    if (const Json* deeper = partNamed(c, name)) return deeper;
  }
  return nullptr;
}

}  // namespace

bool buildGarageRider(const Json& riderSet, int number, Json& out, std::string& error) {
  const std::string name = "Rider" + std::to_string(number);
  const Json* rider = childNamed(riderSet, name);
  if (!rider) {
    error = "no " + name + " in the ride's rider set";
    return false;
  }
  out = node(name);
  for (const Pose& pose : kStanding) {
    const Json* part = partNamed(*rider, pose.part);
    if (!part || !part->contains("components") || (*part)["components"].empty()) {
      error = "the ride's " + name + " has no " + std::string(pose.part);
      return false;
    }
    const Json& look = (*part)["components"][0];
    Json shaped = node(pose.part, pose.position, pose.rotation);
    if (part->contains("scale")) shaped["scale"] = (*part)["scale"];
    addComponent(
        shaped,
        {{"type", "MeshRenderer"}, {"mesh", look.value("mesh", "box")}, {"color", look.value("color", "#FFFFFFFF")}});
    addChild(out, std::move(shaped));
  }
  return true;
}

}  // namespace world_gen

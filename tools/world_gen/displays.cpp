// The garage's display models, made from the ride's own bike prefabs so that the bike on show
// is the bike ridden: each bike's visible parts without its physics, controllers and rider,
// standing on its wheels at y = 0; and the four riders, standing, built from the parts of the
// ride's rider in four outfits.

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

struct Outfit {
  const char *suit, *accent, *helmet, *visor, *boots;
};

// Rider 1 wears the ride's own rider's colours.
const Outfit kOutfits[4] = {
    {"#2B2F36FF", "#C8202AFF", "#E8E8E8FF", "#20262EFF", "#1A1A1CFF"},
    {"#F0F0F0FF", "#1F56C8FF", "#1F3F9EFF", "#D9A21BFF", "#E2E2E2FF"},
    {"#1C1C1FFF", "#F06A1FFF", "#F06A1FFF", "#111113FF", "#B04A16FF"},
    {"#2F6B3CFF", "#F2C230FF", "#F2C230FF", "#3FA0E0FF", "#4A3020FF"},
};
const char* kNeck = "#2B2B2EFF";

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

const char* colourOf(const std::string& part, const Outfit& o) {
  if (part == "Back" || part.starts_with("Glove")) return o.accent;
  if (part == "Helmet" || part == "Chin") return o.helmet;
  if (part == "Visor") return o.visor;
  if (part.starts_with("Boot")) return o.boots;
  if (part == "Neck") return kNeck;
  return o.suit;
}

}  // namespace

bool buildGarageRider(const Json& rideBike, int number, Json& out, std::string& error) {
  const Json* rider = childNamed(rideBike, "Rider");
  if (!rider || number < 1 || number > 4) {
    error = "no rider " + std::to_string(number) + " in " + rideBike.value("name", "");
    return false;
  }
  const Outfit& outfit = kOutfits[number - 1];
  out = node("Rider" + std::to_string(number));
  for (const Pose& pose : kStanding) {
    const Json* part = childNamed(*rider, pose.part);
    if (!part || !part->contains("components") || (*part)["components"].empty()) {
      error = "the ride's rider has no " + std::string(pose.part);
      return false;
    }
    const Json& look = (*part)["components"][0];
    Json shaped = node(pose.part, pose.position, pose.rotation);
    if (part->contains("scale")) shaped["scale"] = (*part)["scale"];
    addComponent(
        shaped,
        {{"type", "MeshRenderer"}, {"mesh", look.value("mesh", "box")}, {"color", colourOf(pose.part, outfit)}});
    addChild(out, std::move(shaped));
  }
  return true;
}

}  // namespace world_gen

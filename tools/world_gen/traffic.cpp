// The city's traffic: a road path (waypoint container) on every lane of every stretch of street
// between two junctions, brake zones over the junctions and the turning loops, the two sets of
// lane arrows the spawner chooses between, and the car models the spawner copies.
//
// Traffic keeps to the right: a lane's centre lies a quarter of the road's width right of the
// street's centre line. A path starts where its lane leaves a junction and ends where it enters
// the next one; the car crosses the junction itself on a curve of its own making, into one of the
// paths listed as the path's `next`. The jump streets have no lanes over the canal. The south road
// and the side road to the repair shop end in loops that bring the cars back to the junction.

#include <cmath>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "world.h"

namespace world_gen {

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kLaneOffset = city_layout::kRoadWidth / 4;
// Paths start and end this far from a junction's centre: at the edge of the crossing's pavements.
constexpr double kJunctionReach = city_layout::kRoadWidth / 2 + city_layout::kSidewalkWidth;
constexpr double kWaypointSpacing = 11;
constexpr double kLoopRadius = 6.5;
constexpr double kJunctionKmh = 25, kLoopKmh = 18;

struct P2 {
  double x = 0, z = 0;
  bool operator<(const P2& o) const { return x < o.x || (x == o.x && z < o.z); }
  bool operator==(const P2& o) const = default;
};

std::string num(double v) {
  const long r = std::lround(v);
  return r < 0 ? "m" + std::to_string(-r) : std::to_string(r);
}
std::string junctionName(P2 j) { return "x" + num(j.x) + "_z" + num(j.z); }

struct Lane {
  std::string name;
  P2 from, to;               // the junctions it leaves and enters
  std::vector<V3> points;    // world positions
  std::vector<double> yaws;  // degrees, facing along the lane
};

double yawOf(double dx, double dz) { return std::atan2(dx, dz) * 180 / kPi; }

void addPoint(Lane& lane, V3 p) {
  lane.points.push_back(p);
  lane.yaws.push_back(0);
}
// Each waypoint faces the next one; the last keeps the heading before it.
void faceAlong(Lane& lane) {
  for (size_t i = 0; i < lane.points.size(); ++i) {
    const V3 a = lane.points[i == lane.points.size() - 1 ? i - 1 : i];
    const V3 b = lane.points[i == lane.points.size() - 1 ? i : i + 1];
    lane.yaws[i] = yawOf(b.x - a.x, b.z - a.z);
  }
}

// The right-hand lane from junction `a` to junction `b` along a straight street.
Lane straightLane(P2 a, P2 b) {
  const double dx = b.x - a.x, dz = b.z - a.z, len = std::hypot(dx, dz);
  const double hx = dx / len, hz = dz / len, rx = hz, rz = -hx;
  Lane lane{"Lane_" + junctionName(a) + "_to_" + junctionName(b), a, b, {}, {}};
  const double run = len - 2 * kJunctionReach;
  const int pieces = std::max(1, static_cast<int>(std::ceil(run / kWaypointSpacing - 1e-9)));
  for (int i = 0; i <= pieces; ++i) {
    const double s = kJunctionReach + run * i / pieces;
    addPoint(lane, {a.x + hx * s + rx * kLaneOffset, city_layout::kRoadTop, a.z + hz * s + rz * kLaneOffset});
  }
  faceAlong(lane);
  return lane;
}

// Out of junction `a` along a stub road heading (hx, hz), round a loop whose centre lies
// `length` from the junction, and back into it on the other lane.
Lane loopLane(P2 a, double hx, double hz, double length, const std::string& name) {
  const double rx = hz, rz = -hx;
  Lane lane{name, a, a, {}, {}};
  auto at = [&](double along, double side) {
    return V3{a.x + hx * along + rx * side, city_layout::kRoadTop, a.z + hz * along + rz * side};
  };
  const double approach = length - kJunctionReach - 12;
  const int pieces = std::max(1, static_cast<int>(std::ceil(approach / kWaypointSpacing - 1e-9)));
  for (int i = 0; i <= pieces; ++i) addPoint(lane, at(kJunctionReach + approach * i / pieces, kLaneOffset));
  // Out to the right, half way round to the left, and in again on the far lane.
  addPoint(lane, at(length - 6, (kLaneOffset + kLoopRadius) / 2));
  for (int i = 0; i <= 12; ++i) {
    const double t = kPi * i / 12;
    addPoint(lane, at(length + std::sin(t) * kLoopRadius, std::cos(t) * kLoopRadius));
  }
  addPoint(lane, at(length - 6, -(kLaneOffset + kLoopRadius) / 2));
  for (int i = pieces; i >= 0; --i) addPoint(lane, at(kJunctionReach + approach * i / pieces, -kLaneOffset));
  faceAlong(lane);
  return lane;
}

Json brakeZone(const std::string& name, V3 centre, double sizeX, double sizeZ, double kmh) {
  Json z = node(name, centre);
  addComponent(z, boxCollider({0, 1.5, 0}, {sizeX, 3, sizeZ}, true));
  addComponent(z, {{"type", "SAICBrakeZone"}, {"targetSpeed", kmh}});
  return z;
}

// A lane arrow painted near a lane's start, pointing along `yaw`: a shaft and a head.
Json arrow(const std::string& name, V3 at, double yaw) {
  const Look paint{"box", {0.93, 0.93, 0.9, 1}, "", 1, 1, true};
  Json a = node(name, {at.x, city_layout::kRoadTop + 0.012, at.z}, {0, yaw, 0});
  addChild(a, shape("Shaft", {0, 0, -0.6}, {0.28, 0.02, 2.2}, paint));
  addChild(a, shape("Head", {0, 0, 0.75}, {0.85, 0.02, 0.85}, paint, false, {0, 45, 0}));
  return a;
}

}  // namespace

Json buildTraffic(const TrafficLayout& city) {
  Json traffic = node("Traffic");
  std::set<double> jumps(city.jumpStreetsX.begin(), city.jumpStreetsX.end());
  // Street stretches between neighbouring junctions, both ways.
  std::vector<std::pair<P2, P2>> stretches;
  for (double x : city.streetX)
    for (size_t j = 0; j + 1 < city.streetZ.size(); ++j) {
      const double z0 = city.streetZ[j], z1 = city.streetZ[j + 1];
      if (jumps.count(x) && z0 < city_layout::kCanalSouth && z1 > city_layout::kCanalNorth) continue;
      stretches.push_back({{x, z0}, {x, z1}});
    }
  for (double z : city.streetZ)
    for (size_t i = 0; i + 1 < city.streetX.size(); ++i)
      stretches.push_back({{city.streetX[i], z}, {city.streetX[i + 1], z}});
  const P2 cityCorner{city.southRoadX, city.streetZ.front()};
  const P2 workshop{city.southRoadX, city.workshopZ};
  stretches.push_back({cityCorner, workshop});

  std::vector<Lane> lanes;
  for (const auto& [a, b] : stretches) {
    lanes.push_back(straightLane(a, b));
    lanes.push_back(straightLane(b, a));
  }
  // The dead end's and the side road's loops, short of the barrier and of the repair yard.
  lanes.push_back(loopLane(workshop, 0, -1, workshop.z - (city.deadEndZ + 17), "Loop_DeadEnd"));
  lanes.push_back(loopLane(workshop, -1, 0, workshop.x - (city.drivewayTopX + 14), "Loop_Workshop"));

  // Each lane goes on into every lane leaving the junction it enters, except straight back.
  std::map<P2, std::vector<const Lane*>> leaving;
  for (const Lane& l : lanes) leaving[l.from].push_back(&l);
  Json paths = node("RoadPaths");
  for (const Lane& l : lanes) {
    Json path = node(l.name);
    Json next = Json::array();
    for (const Lane* n : leaving[l.to]) {
      const bool back = n == &l || (l.from != l.to && n->to == l.from && n->from == l.to);
      if (!back || leaving[l.to].size() == 1) next.push_back("Traffic/RoadPaths/" + n->name);
    }
    addComponent(path, {{"type", "WaypointContainer"}, {"next", next}, {"junction", vec({l.to.x, 0, l.to.z})}});
    for (size_t i = 0; i < l.points.size(); ++i)
      addChild(path, node("Waypoint" + std::to_string(i + 1), l.points[i], {0, l.yaws[i], 0}));
    addChild(paths, path);
  }
  addChild(traffic, paths);

  // Brake zones: every junction with its approaches, and the two loops.
  Json zones = node("BrakeZones");
  Json list = Json::array();
  std::set<P2> junctions;
  for (const Lane& l : lanes) junctions.insert(l.from);
  const double zone = 2 * kJunctionReach + 8;
  for (const P2& j : junctions) {
    const std::string name = "Junction_" + junctionName(j);
    addChild(zones, brakeZone(name, {j.x, 0, j.z}, zone, zone, kJunctionKmh));
    list.push_back("Traffic/BrakeZones/" + name);
  }
  const double loopSize = 2 * kLoopRadius + 10;
  addChild(zones, brakeZone("Loop_DeadEnd", {workshop.x, 0, city.deadEndZ + 17}, loopSize, loopSize + 8, kLoopKmh));
  list.push_back("Traffic/BrakeZones/Loop_DeadEnd");
  addChild(zones,
           brakeZone("Loop_Workshop", {city.drivewayTopX + 14, 0, workshop.z}, loopSize + 8, loopSize, kLoopKmh));
  list.push_back("Traffic/BrakeZones/Loop_Workshop");
  addComponent(zones, {{"type", "SAICBrakeZonesContainer"}, {"brakeZones", list}});
  addChild(traffic, zones);

  // Lane arrows, one set per stretch for traffic on the right ("RoadMark") and one for traffic
  // on the left ("RoadMarkRev"); the spawner shows one set.
  Json marks = node("RoadMarkings");
  // The spawner switches the sets, so they are kept out of the static batches.
  marks["static"] = false;
  for (const auto& [a, b] : stretches) {
    const double dx = b.x - a.x, dz = b.z - a.z, len = std::hypot(dx, dz);
    const double hx = dx / len, hz = dz / len, rx = hz, rz = -hx;
    const std::string n = junctionName(a) + "_" + junctionName(b);
    auto lanePoint = [&](double along, double side) {
      return V3{a.x + hx * along + rx * side, 0, a.z + hz * along + rz * side};
    };
    const double near = kJunctionReach + 5, far = len - kJunctionReach - 5;
    const double forward = yawOf(hx, hz), backward = yawOf(-hx, -hz);
    Json set = node("Road-Mark");
    Json shown = node("RoadMark");
    addChild(shown, arrow("Arrow_" + n + "_Out", lanePoint(near, kLaneOffset), forward));
    addChild(shown, arrow("Arrow_" + n + "_In", lanePoint(far, -kLaneOffset), backward));
    addChild(set, shown);
    addChild(marks, set);
    Json rev = node("Road-Mark-Rev");
    Json other = node("RoadMarkRev");
    addChild(other, arrow("Arrow_" + n + "_Out", lanePoint(near, -kLaneOffset), forward));
    addChild(other, arrow("Arrow_" + n + "_In", lanePoint(far, kLaneOffset), backward));
    addChild(rev, other);
    addChild(marks, rev);
  }
  addChild(traffic, marks);
  return traffic;
}

}  // namespace world_gen

// The ride's city: a grid of streets around blocks of buildings, parks and a stunt park, cut by a
// sunken canal that three of the north-south streets jump over on ramps of three sizes. The start
// street runs along z through x = 0; the bike starts at (0, 1, -11) facing +z. South of the city
// the west street runs on to a dead end, with a side road to the repair shop.
//
// Street volumes (triggers tagged "Street") tell the ride whether a bike is on the ground: they
// cover every surface a bike can ride on, and leave out only the canal and the air above it, so
// that flying off a ramp's lip over the canal starts a jump and the far side ends it.

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "parts.h"
#include "rng.h"
#include "world.h"

namespace world_gen {

namespace {

using namespace city_layout;

const std::vector<double> kStreetX = {-120, -60, 0, 60, 120};
const std::vector<double> kStreetZ = {-40, 20, 80, 140, 200, 260};
constexpr double kHalfRoad = kRoadWidth / 2;
constexpr double kHalfCorridor = kHalfRoad + kSidewalkWidth;
constexpr double kFloor = 3.2;
// Colliders stay chunky: ray casts (the wheels' suspension among them) miss thin or very long
// boxes now and then. Slabs are a metre thick and at most 50 m across; the ground is 20 m deep.
constexpr double kSlab = 1;
constexpr double kMaxSlab = 50;
constexpr double kGroundDepth = 20;
constexpr double kWorld = 700;  // the ground runs this far each way from the centre
// The canal lies well below the streets: a bike that falls in drops past the water's surface.
constexpr double kCanalWater = -1.2, kCanalBed = -2.5;
// Streets along z that jump the canal (the others bridge it): the lip's height and the ramp's
// length, both ramps of a jump alike. Three sizes, from a kicker to a launch ramp.
struct Jump {
  double x, lip, length;
};
const std::vector<Jump> kJumps = {{-60, 1.2, 6}, {0, 1.8, 8}, {60, 2.8, 10}};
// A bike stands on the ground (its volumes) up to this high above the surface it rides on.
constexpr double kStreetHeight = kVolumeHeight;

// South of the city: the west street runs on to a dead end, and a side road leads west from it
// to the repair shop.
constexpr double kSouthRoadX = -120;
constexpr double kDeadEndZ = -222;     // the road ends here, at a barrier
constexpr double kWorkshopZ = -173;    // the side road's centre line
constexpr double kDrivewayTop = -182;  // where the side road starts down into the shop's yard
// A repaired bike is put on the forecourt with its origin at this point, turned to face +x. The
// seven bikes' origins stand 0.68 to 0.74 m above what they stand on; the forecourt lies 0.71 m
// below the point, so that each is within its suspension's travel and none drops or sinks far.
constexpr double kRepairX = -228.0281, kRepairY = 0.3829823, kRepairZ = -172.8251;
constexpr double kForecourtTop = kRepairY - 0.71;

const Rgb kWhite{1, 1, 1, 1};
const Rgb kGold{0.98, 0.74, 0.16, 1};

std::string num(double v) {
  const long r = std::lround(v);
  return r < 0 ? "m" + std::to_string(-r) : std::to_string(r);
}

const Jump* jumpAt(double x) {
  for (const Jump& j : kJumps)
    if (j.x == x) return &j;
  return nullptr;
}
bool jumpsAt(double x) { return jumpAt(x) != nullptr; }

// The wedge's box leans out past the lip below the deck; the lip stands back from the canal's
// edge by that much, so that nothing of the ramp hangs over the water.
double setback(const Jump& j) { return std::ceil((j.lip + 0.35) * j.lip / j.length * 10) / 10; }
double lipSouth(const Jump& j) { return kCanalSouth - setback(j); }
double lipNorth(const Jump& j) { return kCanalNorth + setback(j); }

struct Rect {
  double x0, z0, x1, z1;
  double w() const { return x1 - x0; }
  double d() const { return z1 - z0; }
  double cx() const { return (x0 + x1) / 2; }
  double cz() const { return (z0 + z1) / 2; }
  Rect inset(double m) const { return {x0 + m, z0 + m, x1 - m, z1 - m}; }
  bool contains(double x, double z) const { return x >= x0 && x <= x1 && z >= z0 && z <= z1; }
  bool operator==(const Rect&) const = default;
};

// The repair shop's grounds: a yard sunk to the forecourt's level, the forecourt in front of the
// workshop, and the driveway from the side road down to it.
const Rect kYard{-264, -198, kDrivewayTop, -148};
const Rect kForecourt{-240, -186, -212, -160};
const Rect kWorkshop{-258, -190, -240, -156};

// Grass textures line up across pieces of ground: each starts where the world's 8 m tiling is.
double tilePhase(double start) { return start / 8 - std::floor(start / 8); }

// The stunt park's kickers, placed from the park's centre: where each starts on the ground, the
// way it faces, its length, lip and width.
struct Kicker {
  const char* name;
  double dx, dz, yaw, length, lip, width;
};
const Kicker kKickers[] = {{"KickerA", -12, -17, 0, 5, 0.9, 4},
                           {"KickerB", 12, 17, 180, 5, 0.9, 4},
                           {"KickerC", -19, 12, 90, 4, 0.7, 4},
                           {"KickerD", 19, -12, 270, 6, 1.0, 5}};
constexpr double kFunBoxTop = kRoadTop + 0.8;

enum class Facade { Brick, Plaster, Glass };

class CityBuilder {
 public:
  explicit CityBuilder(uint64_t seed) : rng_(seed) {}

  Json build() {
    Json city = node("City");
    addChild(city, environment());
    addChild(city, ground());
    addChild(city, roads());
    addChild(city, volumes());
    addChild(city, blocks());
    addChild(city, jumps());
    addChild(city, streetFurniture());
    addChild(city, outskirts());
    addChild(city, canal());
    addChild(city, deadEnd());
    addChild(city, repairShop());
    addChild(city, boosts());
    addChild(city, keys());
    addChild(city, traffic());
    return city;
  }

 private:
  Rng rng_;

  Json traffic() const {
    TrafficLayout layout{kStreetX, kStreetZ, {}, kSouthRoadX, kWorkshopZ, kDeadEndZ, kDrivewayTop};
    for (const Jump& j : kJumps) layout.jumpStreetsX.push_back(j.x);
    return buildTraffic(layout);
  }

  // ---- light and sky --------------------------------------------------------------------------

  Json environment() {
    Json env = node("Environment");
    const Rgb horizon{0.78, 0.86, 0.93, 1};
    Json settings = node("RenderSettings");
    addComponent(settings, {{"type", "RenderSettings"},
                            {"ambientColor", hex({0.46, 0.5, 0.58, 1})},
                            {"fog", true},
                            {"fogColor", hex(horizon)},
                            {"fogStart", 150},
                            {"fogEnd", 600},
                            {"skyTopColor", hex({0.24, 0.47, 0.84, 1})},
                            {"skyHorizonColor", hex(horizon)},
                            {"skyGroundColor", hex({0.46, 0.5, 0.44, 1})}});
    addChild(env, settings);
    // From the south-west, so that south and west faces are lit and the others are not.
    Json sun = node("Sun", {0, 80, 0}, {44, 52, 0});
    addComponent(sun, {{"type", "Light"}, {"color", hex({1, 0.93, 0.8, 1})}, {"intensity", 0.95}});
    addChild(env, sun);
    return env;
  }

  // Grass everywhere but the canal, which is cut down to its bed, and the repair shop's yard,
  // sunk to the forecourt's level.
  Json ground() {
    Json g = node("Ground");
    auto grassPiece = [&](const std::string& name, const Rect& r, double top) {
      Look grass{"box", kWhite, "grass.png", r.w() / 8, r.d() / 8};
      grass.offsetU = tilePhase(r.x0);
      grass.offsetV = tilePhase(r.z0);
      addChild(g, shape(name, {r.cx(), top - kGroundDepth / 2, r.cz()}, {r.w(), kGroundDepth, r.d()}, grass, true));
    };
    grassPiece("Grass", {-kWorld, kCanalNorth, kWorld, kWorld}, 0);
    grassPiece("GrassSouthWest", {-kWorld, -kWorld, kYard.x0, kCanalSouth}, 0);
    grassPiece("GrassSouthEast", {kYard.x1, -kWorld, kWorld, kCanalSouth}, 0);
    grassPiece("GrassBelowYard", {kYard.x0, -kWorld, kYard.x1, kYard.z0}, 0);
    grassPiece("GrassAboveYard", {kYard.x0, kYard.z1, kYard.x1, kCanalSouth}, 0);
    // Just below the forecourt, which lies on it.
    grassPiece("Yard", kYard, kForecourtTop - 0.02);
    // Distant hills for a skyline beyond the fields; the fog fades them.
    struct Hill {
      double angle, distance, w, h, d;
    };
    const Hill hills[] = {{10, 470, 320, 60, 200},  {55, 430, 260, 44, 180},  {110, 480, 360, 70, 220},
                          {170, 440, 300, 52, 200}, {235, 540, 340, 64, 210}, {300, 430, 280, 48, 190}};
    int i = 0;
    for (const Hill& h : hills) {
      const double a = h.angle * 3.141592653589793 / 180;
      const V3 at{std::sin(a) * h.distance, 0, 110 + std::cos(a) * h.distance};
      const Rgb tone = mix({0.42, 0.56, 0.38, 1}, {0.5, 0.6, 0.5, 1}, rng_.unit());
      addChild(g,
               shape("Hill" + std::to_string(++i), at, {h.w, h.h * 2, h.d}, {"sphere", tone}, false, {0, h.angle, 0}));
    }
    return g;
  }

  // ---- streets --------------------------------------------------------------------------------

  // One long asphalt strip per straight stretch, tiled every 9 m; its collider is laid separately.
  Json roadStrip(const std::string& name, V3 from, double length, bool alongX) {
    const double c = length / 2;
    const double y = kRoadTop - 0.1;
    const V3 centre = alongX ? V3{from.x + c, y, from.z} : V3{from.x, y, from.z + c};
    Look look{"box", kWhite, "road.png", 1, length / 9};
    return shape(name, centre, {kRoadWidth, 0.2, length}, look, false, {0, alongX ? 90.0 : 0.0, 0});
  }

  // Collider-only slabs with their top at `top`, covering `r` in pieces of at most kMaxSlab.
  static void addSlabs(Json& parent, const std::string& name, const Rect& r, double top) {
    const int nx = static_cast<int>(std::ceil(r.w() / kMaxSlab - 1e-9)),
              nz = static_cast<int>(std::ceil(r.d() / kMaxSlab - 1e-9));
    for (int i = 0; i < nx; ++i)
      for (int j = 0; j < nz; ++j) {
        const double w = r.w() / nx, d = r.d() / nz;
        // Neighbours overlap a little, so that no ray runs down a shared face.
        const double ow = i + 1 < nx ? 0.1 : 0, od = j + 1 < nz ? 0.1 : 0;
        Json slab = node(name + "_" + std::to_string(i * nz + j + 1),
                         {r.x0 + w * (i + 0.5) + ow / 2, top - kSlab / 2, r.z0 + d * (j + 0.5) + od / 2});
        addComponent(slab, boxCollider({}, {w + ow, kSlab, d + od}));
        addChild(parent, slab);
      }
  }

  Json roads() {
    Json roads = node("Roads");
    const double zMin = kStreetZ.front() - kHalfRoad, zMax = kStreetZ.back() + kHalfRoad;
    const double xMin = kStreetX.front() - kHalfRoad, xMax = kStreetX.back() + kHalfRoad;
    for (double x : kStreetX) {
      const std::string n = "AlongZ_x" + num(x);
      if (jumpsAt(x)) {
        addChild(roads, roadStrip(n + "_South", {x, 0, zMin}, kCanalSouth - zMin, false));
        addChild(roads, roadStrip(n + "_North", {x, 0, kCanalNorth}, zMax - kCanalNorth, false));
      } else {
        addChild(roads, roadStrip(n, {x, 0, zMin}, zMax - zMin, false));
      }
    }
    for (double z : kStreetZ) addChild(roads, roadStrip("AlongX_z" + num(z), {xMin, 0, z}, xMax - xMin, true));
    Json bed = node("Bed");
    for (double x : kStreetX) {
      const std::string n = "AlongZ_x" + num(x);
      if (jumpsAt(x)) {
        addSlabs(bed, n + "_South", {x - kHalfRoad, zMin, x + kHalfRoad, kCanalSouth}, kRoadTop);
        addSlabs(bed, n + "_North", {x - kHalfRoad, kCanalNorth, x + kHalfRoad, zMax}, kRoadTop);
      } else {
        addSlabs(bed, n, {x - kHalfRoad, zMin, x + kHalfRoad, zMax}, kRoadTop);
      }
    }
    for (double z : kStreetZ) addSlabs(bed, "AlongX_z" + num(z), {xMin, z - kHalfRoad, xMax, z + kHalfRoad}, kRoadTop);

    // Out of the city to the south: the west street on to its dead end, and the side road west
    // to the repair shop, whose last stretch runs down into the shop's yard.
    addChild(roads, roadStrip("South", {kSouthRoadX, 0, kDeadEndZ}, zMin - kDeadEndZ, false));
    addSlabs(bed, "South", {kSouthRoadX - kHalfRoad, kDeadEndZ, kSouthRoadX + kHalfRoad, zMin}, kRoadTop);
    const double sideEnd = kSouthRoadX - kHalfRoad;
    addChild(roads, roadStrip("Workshop", {kDrivewayTop, 0, kWorkshopZ}, sideEnd - kDrivewayTop, true));
    addSlabs(bed, "Workshop", {kDrivewayTop, kWorkshopZ - kHalfRoad, sideEnd, kWorkshopZ + kHalfRoad}, kRoadTop);
    addChild(roads, bed);
    addChild(roads, driveway());
    // Crossings sit a little above both strips and hide where their markings overlap.
    Look crossing{"box", kWhite, "crossing.png"};
    for (double x : kStreetX)
      for (double z : kStreetZ)
        addChild(roads, shape("Crossing_x" + num(x) + "_z" + num(z), {x, kRoadTop + 0.005, z},
                              {kRoadWidth, 0.04, kRoadWidth}, crossing));
    addChild(roads, shape("Crossing_Workshop", {kSouthRoadX, kRoadTop + 0.005, kWorkshopZ},
                          {kRoadWidth, 0.04, kRoadWidth}, crossing));
    return roads;
  }

  // From the side road's end down to the forecourt: a tilted slab under a tilted strip of road.
  Json driveway() {
    Json d = node("Driveway");
    const double run = kDrivewayTop - kForecourt.x1, drop = kRoadTop - kForecourtTop;
    const double theta = std::atan2(drop, run), length = std::hypot(run, drop);
    const double pitch = -theta * 180 / 3.141592653589793;
    const V3 mid{(kDrivewayTop + kForecourt.x1) / 2, (kRoadTop + kForecourtTop) / 2, kWorkshopZ};
    // Below the surface along its normal, which leans back towards the forecourt.
    auto under = [&](double depth) {
      return V3{mid.x + std::sin(theta) * depth, mid.y - std::cos(theta) * depth, mid.z};
    };
    Look road{"box", kWhite, "road.png", 1, length / 9};
    addChild(d, shape("Road", under(0.1), {kRoadWidth, 0.2, length}, road, false, {pitch, 90, 0}));
    Look bank{"box", {0.85, 0.84, 0.8, 1}, "concrete.png", kRoadWidth / 8, length / 8};
    addChild(d, shape("Bank", under(0.65), {kRoadWidth, 1, length}, bank, false, {pitch, 90, 0}));
    Json slab = node("Bed", under(kSlab / 2), {pitch, 90, 0});
    addComponent(slab, boxCollider({}, {kRoadWidth, kSlab, length}));
    addChild(d, slab);
    return d;
  }

  static Json volume(const std::string& name, V3 centre, double sizeX, double sizeZ, double height = kStreetHeight) {
    Json v = node(name, centre);
    v["tag"] = "Street";
    addComponent(v, boxCollider({0, height / 2, 0}, {sizeX, height, sizeZ}, true));
    return v;
  }
  static Json volumeOver(const std::string& name, const Rect& r, double bottom, double height) {
    return volume(name, {r.cx(), bottom, r.cz()}, r.w(), r.d(), height);
  }

  // Leaving one volume while inside another counts as a take-off (and the next step as a landing),
  // so every seam between volumes flashes a jump of nothing, and the landing it takes starts a
  // hide of the jump display 2 s later, which cuts short the showing of a real jump that lands
  // meanwhile. The city therefore has as few volumes as cover it, and none meet on the way up a
  // take-off ramp or soon after a landing: the ground south of the canal in one piece, from the
  // repair yard's floor to as high over the road as the ground's reach over the highest lip, so
  // that a bike stays inside it up each ramp and leaves it at the canal's edge, just past the
  // lip (the stunt park's kickers and fun box are no jumps); the ground north of it; the two
  // bridges; and over each landing ramp one volume as high over its lip, from the lip along the
  // street beyond to the second crossing, so that a bike coming down lands near the deck and no
  // seam follows while the landing's value shows.
  Json volumes() {
    Json vols = node("StreetVolumes");
    double highestLip = 0;
    for (const Jump& j : kJumps) highestLip = std::max(highestLip, j.lip);
    addChild(vols, volumeOver("GroundSouth", {-kWorld, -kWorld, kWorld, kCanalSouth}, kForecourtTop,
                              kRoadTop + highestLip + kStreetHeight - kForecourtTop));
    addChild(vols, volumeOver("GroundNorth", {-kWorld, kCanalNorth, kWorld, kWorld}, 0, kStreetHeight));
    const double beyond = *std::next(std::upper_bound(kStreetZ.begin(), kStreetZ.end(), kCanalNorth));
    for (double x : kStreetX) {
      const Jump* j = jumpAt(x);
      if (j) {
        addChild(vols, volumeOver("Landing_x" + num(x),
                                  {x - kHalfCorridor, lipNorth(*j), x + kHalfCorridor, beyond - kHalfCorridor}, 0,
                                  kRoadTop + j->lip + kStreetHeight));
      } else {
        // A metre onto the ground each side, so that no sliver at the canal's edges is left out.
        addChild(vols, volumeOver("Bridge_x" + num(x),
                                  {x - kHalfCorridor, kCanalSouth - 1, x + kHalfCorridor, kCanalNorth + 1}, 0,
                                  kStreetHeight));
      }
    }
    return vols;
  }

  // ---- blocks ---------------------------------------------------------------------------------

  static Rect blockRect(size_t c, size_t r) {
    return {kStreetX[c] + kHalfRoad, kStreetZ[r] + kHalfRoad, kStreetX[c + 1] - kHalfRoad, kStreetZ[r + 1] - kHalfRoad};
  }
  static Rect stuntParkRect() { return blockRect(1, 1); }
  static bool isPark(size_t c, size_t r) { return (c == 2 && r == 2) || (c == 0 && r == 1) || (c == 3 && r == 4); }

  Json blocks() {
    Json blocks = node("Blocks");
    for (size_t r = 0; r + 1 < kStreetZ.size(); ++r)
      for (size_t c = 0; c + 1 < kStreetX.size(); ++c) {
        const Rect b = blockRect(c, r);
        const std::string n = "Block_c" + std::to_string(c) + "_r" + std::to_string(r);
        if (b == stuntParkRect()) {
          addChild(blocks, stuntPark(b));
        } else if (isPark(c, r)) {
          addChild(blocks, park(n, b));
        } else if (b.z0 < kCanalSouth && b.z1 > kCanalNorth) {
          addChild(blocks, buildingBlock(n + "_South", {b.x0, b.z0, b.x1, kCanalSouth}, c, r));
          addChild(blocks, buildingBlock(n + "_North", {b.x0, kCanalNorth, b.x1, b.z1}, c, r));
        } else {
          addChild(blocks, buildingBlock(n, b, c, r));
        }
      }
    return blocks;
  }

  // The block's pavement: one slab at kerb height with the sidewalk all round.
  static Json plinth(const std::string& name, const Rect& b) {
    Look paving{"box", kWhite, "sidewalk.png", b.w() / 6, b.d() / 6};
    return shape(name, {b.cx(), kKerbTop - kSlab / 2, b.cz()}, {b.w(), kSlab, b.d()}, paving, true);
  }

  Json buildingBlock(const std::string& name, const Rect& b, size_t c, size_t r) {
    Json block = node(name);
    addChild(block, plinth("Pavement", b));
    const Rect lot = b.inset(kSidewalkWidth);
    const bool mainStreet = c == 1 || c == 2;
    const bool edge = c == 0 || c + 2 == kStreetX.size() || r == 0 || r + 2 == kStreetZ.size();
    const int lo = mainStreet ? 4 : 3;
    int hi = mainStreet ? 10 : 7;
    if (edge && !mainStreet) hi = 5;
    // The far end of the start street gets a landmark tower to ride towards.
    const bool landmark = c == 2 && r + 2 == kStreetZ.size();

    std::vector<Rect> parcels;
    if (lot.d() < 20) {
      const double split = lot.x0 + lot.w() * rng_.range(0.4, 0.6);
      parcels = {{lot.x0, lot.z0, split, lot.z1}, {split, lot.z0, lot.x1, lot.z1}};
    } else {
      const double sx = lot.x0 + lot.w() * rng_.range(0.42, 0.58), sz = lot.z0 + lot.d() * rng_.range(0.42, 0.58);
      parcels = {
          {lot.x0, lot.z0, sx, sz}, {sx, lot.z0, lot.x1, sz}, {lot.x0, sz, sx, lot.z1}, {sx, sz, lot.x1, lot.z1}};
    }
    int k = 0;
    for (size_t p = 0; p < parcels.size(); ++p) {
      // Parcels meet with a metre between buildings.
      Rect f = parcels[p];
      if (f.x0 > lot.x0) f.x0 += 0.5;
      if (f.x1 < lot.x1) f.x1 -= 0.5;
      if (f.z0 > lot.z0) f.z0 += 0.5;
      if (f.z1 < lot.z1) f.z1 -= 0.5;
      if (landmark && p == 0) {
        addTower(block, f, ++k);
        continue;
      }
      if (rng_.chance(0.3) && std::max(f.w(), f.d()) > 18) {
        // Two narrower houses side by side.
        const bool alongX = f.w() >= f.d();
        const double s = alongX ? f.x0 + f.w() * rng_.range(0.4, 0.6) : f.z0 + f.d() * rng_.range(0.4, 0.6);
        const Rect a = alongX ? Rect{f.x0, f.z0, s - 0.5, f.z1} : Rect{f.x0, f.z0, f.x1, s - 0.5};
        const Rect bb = alongX ? Rect{s + 0.5, f.z0, f.x1, f.z1} : Rect{f.x0, s + 0.5, f.x1, f.z1};
        addBuilding(block, a, rng_.between(lo, hi), ++k);
        addBuilding(block, bb, rng_.between(lo, hi), ++k);
      } else {
        addBuilding(block, f, rng_.between(lo, hi), ++k);
      }
    }
    return block;
  }

  Facade pickFacade(int floors) {
    // Offices among the taller buildings only.
    const double roll = rng_.unit();
    if (floors >= 7) return roll < 0.45 ? Facade::Glass : (roll < 0.7 ? Facade::Brick : Facade::Plaster);
    return roll < 0.5 ? Facade::Brick : Facade::Plaster;
  }

  Look facadeLook(Facade f, double w, double d, int floors) {
    static const Rgb brick[] = {{1, 1, 1, 1}, {0.95, 0.86, 0.8, 1}, {0.86, 0.8, 0.76, 1}, {1, 0.93, 0.86, 1}};
    static const Rgb plaster[] = {{0.98, 0.88, 0.62, 1}, {0.97, 0.76, 0.6, 1}, {0.76, 0.88, 0.8, 1},
                                  {0.74, 0.83, 0.95, 1}, {0.96, 0.95, 0.9, 1}, {0.93, 0.72, 0.72, 1}};
    static const Rgb glass[] = {{0.86, 0.93, 1, 1}, {0.8, 0.86, 0.9, 1}, {0.92, 0.96, 0.94, 1}};
    Look look;
    look.tileV = floors / 2.0;
    // Two bays a tile; the same count on all four sides, sized for the average side.
    const double bay = f == Facade::Glass ? 4.2 : 3.6;
    look.tileU = std::max(1.0, std::round((w + d) / 2 / bay)) / 2;
    switch (f) {
      case Facade::Brick:
        look.texture = "facade_brick.png";
        look.color = brick[rng_.between(0, 3)];
        break;
      case Facade::Plaster:
        look.texture = "facade_plaster.png";
        look.color = plaster[rng_.between(0, 5)];
        break;
      case Facade::Glass:
        look.texture = "facade_glass.png";
        look.color = glass[rng_.between(0, 2)];
        break;
    }
    return look;
  }

  void addBuilding(Json& block, const Rect& f, int floors, int k) {
    const double h = floors * kFloor;
    const Facade facade = pickFacade(floors);
    const std::string n = "Building" + std::to_string(k);
    addChild(block, shape(n, {f.cx(), kKerbTop + h / 2, f.cz()}, {f.w(), h, f.d()},
                          facadeLook(facade, f.w(), f.d(), floors), true));
    // A darker cornice that caps the facade (and hides its texture on the roof).
    const Rgb roof =
        facade == Facade::Glass ? Rgb{0.55, 0.58, 0.62, 1} : shade({0.42, 0.4, 0.4, 1}, rng_.range(0.85, 1.1));
    addChild(block,
             shape(n + "_Roof", {f.cx(), kKerbTop + h + 0.2, f.cz()}, {f.w() + 0.5, 0.5, f.d() + 0.5}, {"box", roof}));
    if (floors >= 5 && rng_.chance(0.4)) {
      const double sw = std::min(5.0, f.w() * 0.3), sd = std::min(4.0, f.d() * 0.3);
      const double ox = rng_.range(-0.25, 0.25) * f.w(), oz = rng_.range(-0.25, 0.25) * f.d();
      addChild(block, shape(n + "_Plant", {f.cx() + ox, kKerbTop + h + 1.6, f.cz() + oz}, {sw, 2.4, sd},
                            {"box", {0.62, 0.62, 0.6, 1}}));
    }
  }

  void addTower(Json& block, const Rect& f, int k) {
    const std::string n = "Tower" + std::to_string(k);
    const int lowFloors = 14, highFloors = 7;
    const double h1 = lowFloors * kFloor, h2 = highFloors * kFloor;
    Look low = facadeLook(Facade::Glass, f.w(), f.d(), lowFloors);
    low.color = {0.82, 0.9, 1, 1};
    addChild(block, shape(n, {f.cx(), kKerbTop + h1 / 2, f.cz()}, {f.w(), h1, f.d()}, low, true));
    addChild(block, shape(n + "_Ledge", {f.cx(), kKerbTop + h1 + 0.25, f.cz()}, {f.w() + 0.6, 0.5, f.d() + 0.6},
                          {"box", {0.6, 0.63, 0.68, 1}}));
    const double w2 = f.w() * 0.62, d2 = f.d() * 0.62;
    Look high = facadeLook(Facade::Glass, w2, d2, highFloors);
    high.color = {0.82, 0.9, 1, 1};
    addChild(block, shape(n + "_Top", {f.cx(), kKerbTop + h1 + 0.5 + h2 / 2, f.cz()}, {w2, h2, d2}, high));
    addChild(block, shape(n + "_Roof", {f.cx(), kKerbTop + h1 + 0.5 + h2 + 0.25, f.cz()}, {w2 + 0.5, 0.5, d2 + 0.5},
                          {"box", {0.6, 0.63, 0.68, 1}}));
    addChild(block, shape(n + "_Mast", {f.cx(), kKerbTop + h1 + h2 + 6, f.cz()}, {0.4, 5.5, 0.4},
                          {"cylinder", {0.85, 0.85, 0.88, 1}}));
  }

  Json tree(const std::string& name, V3 at, double size, bool solid) {
    Json t = node(name, at);
    const double trunkH = 2.4 * size;
    Json trunk = shape("Trunk", {0, trunkH / 2, 0}, {0.32 * size, trunkH / 2, 0.32 * size},
                       {"cylinder", {0.42, 0.3, 0.2, 1}}, solid);
    addChild(t, trunk);
    const Rgb leaf = mix({0.2, 0.42, 0.16, 1}, {0.4, 0.6, 0.22, 1}, rng_.unit());
    if (rng_.chance(0.3)) {
      addChild(t, shape("Crown", {0, trunkH + 2.0 * size, 0}, {2.4 * size, 2.6 * size, 2.4 * size},
                        {"capsule", shade(leaf, 0.8)}));
    } else {
      const double d = rng_.range(3.0, 3.8) * size;
      addChild(t, shape("Crown", {0, trunkH + d * 0.38, 0}, {d, d * 0.9, d}, {"sphere", leaf}));
    }
    return t;
  }

  Json park(const std::string& name, const Rect& b) {
    Json park = node(name);
    addChild(park, plinth("Pavement", b));
    const Rect lot = b.inset(kSidewalkWidth);
    const double path = 2;  // half the width of the cross of paths
    Look lawn{"box", kWhite, "grass.png"};
    int q = 0;
    for (int i = 0; i < 2; ++i)
      for (int j = 0; j < 2; ++j) {
        const Rect l{i ? lot.cx() + path : lot.x0, j ? lot.cz() + path : lot.z0, i ? lot.x1 : lot.cx() - path,
                     j ? lot.z1 : lot.cz() - path};
        lawn.tileU = l.w() / 8;
        lawn.tileV = l.d() / 8;
        addChild(park,
                 shape("Lawn" + std::to_string(++q), {l.cx(), kKerbTop + 0.01, l.cz()}, {l.w(), 0.1, l.d()}, lawn));
        for (int t = 0; t < 2; ++t) {
          const V3 at{rng_.range(l.x0 + 3, l.x1 - 3), kKerbTop + 0.06, rng_.range(l.z0 + 3, l.z1 - 3)};
          addChild(park, tree("Tree" + std::to_string(q) + std::to_string(t), at, rng_.range(0.9, 1.2), true));
        }
      }
    // A fountain where the paths cross.
    const Rgb stone{0.78, 0.76, 0.72, 1};
    addChild(park, shape("Fountain", {lot.cx(), kKerbTop + 0.3, lot.cz()}, {6, 0.3, 6}, {"cylinder", stone}, false));
    addChild(park, shape("FountainWater", {lot.cx(), kKerbTop + 0.58, lot.cz()}, {5.2, 0.03, 5.2},
                         {"cylinder", kWhite, "water.png"}));
    addChild(park, shape("FountainColumn", {lot.cx(), kKerbTop + 1.2, lot.cz()}, {0.7, 0.9, 0.7}, {"cylinder", stone}));
    Json basin = node("FountainWall", {lot.cx(), kKerbTop + 0.3, lot.cz()});
    addComponent(basin, boxCollider({}, {5, 0.6, 5}));
    addChild(park, basin);
    return park;
  }

  // A paved square flush with the road, with kickers, a fun box and some clutter to ride around.
  Json stuntPark(const Rect& b) {
    Json sp = node("StuntPark");
    Look slab{"box", kWhite, "concrete.png", b.w() / 8, b.d() / 8};
    addChild(sp, shape("Plaza", {b.cx(), kRoadTop - kSlab / 2, b.cz()}, {b.w(), kSlab, b.d()}, slab, true));
    Look deck{"box", kWhite, "ramp.png"};
    const double y = kRoadTop - 0.02;
    for (const Kicker& k : kKickers)
      addChild(sp, wedge(k.name, {b.cx() + k.dx, y, b.cz() + k.dz}, k.yaw, k.length, k.lip, k.width, deck));
    // The fun box: a flat top with a ramp up on either end.
    const Look box{"box", {0.55, 0.57, 0.6, 1}, "concrete.png"};
    addChild(sp, shape("FunBox", {b.cx(), kFunBoxTop - 0.4, b.cz()}, {8, 0.8, 4}, box, true));
    addChild(sp, wedge("FunBoxUp", {b.cx() - 9, y, b.cz()}, 90, 5, 0.8, 4, deck));
    addChild(sp, wedge("FunBoxDown", {b.cx() + 9, y, b.cz()}, 270, 5, 0.8, 4, deck));
    // Containers in the far corners, and a slalom of cones.
    addChild(sp, shape("ContainerA", {b.x0 + 8, kRoadTop + 1.3, b.z1 - 3}, {12, 2.6, 2.5},
                       {"box", {0.2, 0.45, 0.62, 1}}, true));
    addChild(sp, shape("ContainerB", {b.x0 + 8, kRoadTop + 1.3, b.z0 + 3}, {12, 2.6, 2.5},
                       {"box", {0.78, 0.32, 0.2, 1}}, true));
    for (int i = 0; i < 5; ++i)
      addChild(sp, shape("Cone" + std::to_string(i + 1), {b.cx() + 14, kRoadTop + 0.25, b.cz() - 8 + i * 4},
                         {0.35, 0.25, 0.35}, {"cylinder", {0.98, 0.45, 0.1, 1}}));
    return sp;
  }

  // ---- jumps ----------------------------------------------------------------------------------

  // Two ramps facing each other over the canal: ridden either way, one launches and the other
  // takes the landing.
  Json jumps() {
    Json js = node("Jumps");
    Look deck{"box", kWhite, "ramp.png"};
    const double y = kRoadTop - 0.02;
    for (const Jump& j : kJumps) {
      Json jump = node("Jump_x" + num(j.x));
      addChild(jump, wedge("South", {j.x, y, lipSouth(j) - j.length}, 0, j.length, j.lip, 8, deck));
      addChild(jump, wedge("North", {j.x, y, lipNorth(j) + j.length}, 180, j.length, j.lip, 8, deck));
      // Warning posts at the canal's edge.
      for (double side : {-1.0, 1.0})
        for (double z : {kCanalSouth - 0.4, kCanalNorth + 0.4})
          addChild(jump, shape("Post" + std::string(side < 0 ? "L" : "R") + (z < kCanalSouth ? "S" : "N"),
                               {j.x + side * 4.6, kRoadTop + 0.6, z}, {0.25, 1.2, 0.25}, {"box", {0.96, 0.78, 0.12, 1}},
                               true));
      addChild(js, jump);
    }
    // The other streets cross on bridges with parapets.
    for (double x : kStreetX) {
      if (jumpsAt(x)) continue;
      Json bridge = node("Bridge_x" + num(x));
      const double len = kCanalNorth - kCanalSouth + 2;
      // The ring's outer pavement runs on across the canal; the city side needs a piece.
      const double inward = x > 0 ? -1 : 1;
      const double gap = kCanalNorth - kCanalSouth;
      Look paving{"box", kWhite, "sidewalk.png", kSidewalkWidth / 6, gap / 6};
      // The deck under the road, spanning the sunken canal.
      addChild(bridge, shape("Deck", {x, -0.45, (kCanalSouth + kCanalNorth) / 2}, {2 * kHalfCorridor + 0.4, 0.8, len},
                             {"box", {0.8, 0.79, 0.76, 1}, "concrete.png", 2, len / 8}));
      addChild(bridge, shape("Walk",
                             {x + inward * (kHalfRoad + kSidewalkWidth / 2), kKerbTop - kSlab / 2,
                              (kCanalSouth + kCanalNorth) / 2},
                             {kSidewalkWidth, kSlab, gap}, paving, true));
      for (double side : {-1.0, 1.0}) {
        Look wall{"box", {0.9, 0.88, 0.84, 1}, "concrete.png", 0.1, len / 8};
        addChild(bridge, shape(std::string("Parapet") + (side < 0 ? "W" : "E"),
                               {x + side * (kHalfCorridor - 0.2), kKerbTop + 0.5, (kCanalSouth + kCanalNorth) / 2},
                               {0.4, 1.0, len + 2}, wall, true));
      }
      addChild(js, bridge);
    }
    return js;
  }

  // ---- lights and trees -----------------------------------------------------------------------

  Json streetLight(const std::string& name, V3 at, double facing) {
    // Built facing +x (the arm reaches over the road), then turned.
    Json l = node(name, at, {0, facing, 0});
    const Rgb metal{0.3, 0.32, 0.35, 1};
    addChild(l, shape("Pole", {0, 3.5, 0}, {0.18, 3.5, 0.18}, {"cylinder", metal}, true));
    // The arm and the lamp head in one box, to keep the count of drawn things down.
    addChild(l, shape("Head", {1.05, 6.93, 0}, {2.3, 0.16, 0.34}, {"box", {0.72, 0.74, 0.76, 1}}));
    return l;
  }

  bool nearCrossingOrCanal(double z) const {
    for (double sz : kStreetZ)
      if (std::abs(z - sz) < kHalfCorridor + 2) return true;
    return z > kCanalSouth - 14 && z < kCanalNorth + 14;
  }

  Json streetFurniture() {
    Json f = node("StreetFurniture");
    int lights = 0, trees = 0;
    const double kerb = kHalfRoad + 0.6;
    // The start street: lamps on both sides, staggered, with trees between them.
    for (double z = -30; z < 256; z += 18) {
      if (nearCrossingOrCanal(z)) continue;
      const bool east = static_cast<int>(std::lround((z + 30) / 18)) % 2 == 0;
      if (static_cast<int>(std::lround((z + 30) / 18)) % 4 < 2)
        addChild(
            f, streetLight("Light" + std::to_string(++lights), {east ? kerb : -kerb, kKerbTop, z}, east ? 180.0 : 0.0));
      else
        addChild(f, tree("Tree" + std::to_string(++trees), {east ? kerb + 0.4 : -kerb - 0.4, kKerbTop, z}, 0.75, true));
    }
    // The two streets beside it get lamps on one side.
    for (double x : {-60.0, 60.0})
      for (double z = -25; z < 256; z += 36) {
        if (nearCrossingOrCanal(z)) continue;
        addChild(f, streetLight("Light" + std::to_string(++lights), {x + (x < 0 ? kerb : -kerb), kKerbTop, z},
                                x < 0 ? 180.0 : 0.0));
      }
    // And the first cross street, which the start looks down.
    for (double x = -110; x < 112; x += 32) {
      if (std::any_of(kStreetX.begin(), kStreetX.end(),
                      [&](double sx) { return std::abs(x - sx) < kHalfCorridor + 4; }))
        continue;
      Json light = streetLight("Light" + std::to_string(++lights), {x, kKerbTop, kStreetZ[1] + kerb}, 90);
      addChild(f, light);
    }
    return f;
  }

  // ---- outside the ring -----------------------------------------------------------------------

  // Pavement along the ring's outer side, and a fringe of small houses and trees beyond it.
  Json outskirts() {
    Json out = node("Outskirts");
    const double xr = kStreetX.back() + kHalfRoad, xl = kStreetX.front() - kHalfRoad;
    const double zs = kStreetZ.front() - kHalfRoad, zn = kStreetZ.back() + kHalfRoad;
    const double w = kSidewalkWidth;
    const std::pair<std::string, Rect> walks[] = {{"WalkEast", {xr, zs - w, xr + w, zn + w}},
                                                  {"WalkWest", {xl - w, zs - w, xl, zn + w}},
                                                  {"WalkNorth", {xl, zn, xr, zn + w}},
                                                  {"WalkSouth", {xl + kRoadWidth, zs - w, xr, zs}}};
    Json bed = node("WalkBed");
    for (const auto& [name, r] : walks) {
      Look paving{"box", kWhite, "sidewalk.png", r.w() / 6, r.d() / 6};
      addChild(out, shape(name, {r.cx(), kKerbTop - 0.1, r.cz()}, {r.w(), 0.2, r.d()}, paving));
      addSlabs(bed, name, r, kKerbTop);
    }
    addChild(out, bed);
    int houses = 0, trees = 0;
    // Houses face the ring; `dir` points away from the city.
    auto fringe = [&](V3 from, V3 along, V3 dir, double length, double yaw) {
      for (double s = 8; s < length - 8; s += rng_.range(24, 34)) {
        const V3 p{from.x + along.x * s, 0, from.z + along.z * s};
        if (p.z > kCanalSouth - 8 && p.z < kCanalNorth + 8) continue;
        const double back = rng_.range(9, 13);
        const V3 at{p.x + dir.x * back, 0, p.z + dir.z * back};
        // Nothing on the road that leaves the city to the south.
        auto clear = [&](V3 q, double room) { return q.z > zs || std::abs(q.x - kSouthRoadX) > kHalfCorridor + room; };
        if (rng_.chance(0.75) && clear(at, 6)) addHouse(out, at, yaw, ++houses);
        const V3 t{p.x + dir.x * 3.5 + along.x * 9, 0, p.z + dir.z * 3.5 + along.z * 9};
        if (rng_.chance(0.45) && !(t.z > kCanalSouth - 3 && t.z < kCanalNorth + 3) && clear(t, 2))
          addChild(out, tree("Tree" + std::to_string(++trees), t, rng_.range(0.9, 1.2), true));
      }
    };
    fringe({xl, 0, zn + w}, {1, 0, 0}, {0, 0, 1}, xr - xl, 0);
    fringe({xl, 0, zs - w}, {1, 0, 0}, {0, 0, -1}, xr - xl, 180);
    fringe({xr + w, 0, zs}, {0, 0, 1}, {1, 0, 0}, zn - zs, 90);
    fringe({xl - w, 0, zs}, {0, 0, 1}, {-1, 0, 0}, zn - zs, 270);
    return out;
  }

  // ---- the canal ------------------------------------------------------------------------------

  // Sunk between quay walls with its water well below the streets. A bike that falls in meets the
  // "Water" volume, which stays under the bridges' decks and below the ramps' lips, and comes
  // back at one of the five spawn points on the streets beside the canal.
  Json canal() {
    Json c = node("Canal");
    const double width = kCanalNorth - kCanalSouth, mid = (kCanalSouth + kCanalNorth) / 2;
    Json bed = node("Bed");
    for (int i = 0; i < 14; ++i) {
      const double x0 = -kWorld + i * 100;
      Json piece = node("Bed_" + std::to_string(i + 1), {x0 + 50, kCanalBed - kGroundDepth / 2, mid});
      addComponent(piece, boxCollider({}, {100.1, kGroundDepth, width + 0.2}));
      addChild(bed, piece);
    }
    addChild(c, bed);
    const double wallH = 0.04 - (kCanalBed - 0.05);
    Look wall{"box", {0.86, 0.85, 0.82, 1}, "concrete.png", 2 * kWorld / 8, wallH / 8};
    addChild(c, shape("QuaySouth", {0, 0.04 - wallH / 2, kCanalSouth - 0.185}, {2 * kWorld, wallH, 0.43}, wall));
    addChild(c, shape("QuayNorth", {0, 0.04 - wallH / 2, kCanalNorth + 0.185}, {2 * kWorld, wallH, 0.43}, wall));
    Look water{"box", {0.9, 0.95, 1, 1}, "water.png", 2 * kWorld / 8, width / 8};
    addChild(c, shape("Surface", {0, kCanalWater - 0.025, mid}, {2 * kWorld, 0.05, width}, water));
    const double waterTop = -0.6;
    Json volume = node("Water", {0, kCanalBed, mid});
    volume["tag"] = "Water";
    addComponent(volume,
                 boxCollider({0, (waterTop - kCanalBed) / 2, 0}, {2 * kWorld, waterTop - kCanalBed, width}, true));
    addChild(c, volume);
    // Back on the road at riding height, facing along the street: on the bridged streets beside
    // the canal, north and south of it, and on the cross street south of it.
    Json spawns = node("SpawnPoints");
    const double ride = kRoadTop + 0.8;
    const V3 points[] = {{kStreetX.front(), ride, kCanalSouth - 12},
                         {kStreetX.back(), ride, kCanalSouth - 12},
                         {kStreetX.front(), ride, kCanalNorth + 12},
                         {kStreetX.back(), ride, kCanalNorth + 12},
                         {30, ride, kStreetZ[3]}};
    const double yaws[] = {0, 0, 180, 180, 90};
    for (int i = 0; i < 5; ++i) addChild(spawns, node("Spawn" + std::to_string(i + 1), points[i], {0, yaws[i], 0}));
    addChild(c, spawns);
    return c;
  }

  // ---- the dead end ---------------------------------------------------------------------------

  // The south road ends at a barrier with a "no through road" board; riding into the zone before
  // it starts the ride again.
  Json deadEnd() {
    Json d = node("DeadEnd");
    const double x = kSouthRoadX, z = kDeadEndZ + 0.6;
    const Rgb post{0.3, 0.31, 0.33, 1};
    for (double dx : {-5.3, 0.0, 5.3})
      addChild(d, shape("Post" + num(dx * 10), {x + dx, 0.6, z}, {0.16, 1.2, 0.16}, {"box", post}));
    Look plank{"box", kWhite, "barrier.png", 3, 1};
    addChild(d, shape("PlankHigh", {x, 1.0, z + 0.1}, {11, 0.3, 0.06}, plank));
    addChild(d, shape("PlankLow", {x, 0.5, z + 0.1}, {11, 0.3, 0.06}, plank));
    Json barrier = node("Barrier", {x, 0.6, z});
    addComponent(barrier, boxCollider({}, {11, 1.2, 0.5}));
    addChild(d, barrier);
    const Look board{"box", kWhite, "dead_end.png"};
    addChild(d, shape("SignPole", {x, 1.6, z - 0.1}, {0.1, 1.6, 0.1}, {"box", post}));
    addChild(d, shape("Sign", {x, 2.3, z}, {1.2, 1.5, 0.06}, board));
    // The warning ahead of it, on the verge.
    addChild(d, shape("WarningPole", {x - 6.6, 1.2, kDeadEndZ + 35.94}, {0.1, 2.4, 0.1}, {"box", post}));
    addChild(d, shape("Warning", {x - 6.6, 2.3, kDeadEndZ + 36}, {1.2, 1.5, 0.06}, board));
    Json zone = node("RestartZone", {x, 0, kDeadEndZ + 6});
    zone["tag"] = "Restart";
    addComponent(zone, boxCollider({0, 1.25, 0}, {2 * kHalfCorridor, 2.5, 6}, true));
    addChild(d, zone);
    return d;
  }

  // ---- the repair shop ------------------------------------------------------------------------

  // A workshop behind a forecourt in a walled yard, sunk to the height at which a repaired bike
  // is put down. Riding into the red repair stand by the door puts the bike on the forecourt,
  // facing the driveway out.
  Json repairShop() {
    Json shop = node("RepairShop");
    const double f = kForecourtTop;
    Look apron{"box", kWhite, "concrete.png", kForecourt.w() / 8, kForecourt.d() / 8};
    addChild(shop, shape("Forecourt", {kForecourt.cx(), f - kSlab / 2, kForecourt.cz()},
                         {kForecourt.w(), kSlab, kForecourt.d()}, apron, true));
    // The bay a repaired bike stands in, painted round the spot.
    const Look paint{"box", {0.96, 0.8, 0.14, 1}};
    const double bx = kRepairX, bz = kRepairZ;
    addChild(shop, shape("BayNorth", {bx, f + 0.004, bz + 1.4}, {3.6, 0.01, 0.12}, paint));
    addChild(shop, shape("BaySouth", {bx, f + 0.004, bz - 1.4}, {3.6, 0.01, 0.12}, paint));
    addChild(shop, shape("BayBack", {bx - 1.8, f + 0.004, bz}, {0.12, 0.01, 2.92}, paint));
    // The workshop: clad walls, a roof, two roller doors and the name board over them.
    const double h = 6.5;
    Look walls{"box", {0.7, 0.78, 0.86, 1}, "wall_panels.png", kWorkshop.d() / 8, h / 8};
    addChild(shop, shape("Workshop", {kWorkshop.cx(), f + h / 2, kWorkshop.cz()}, {kWorkshop.w(), h, kWorkshop.d()},
                         walls, true));
    addChild(shop, shape("Roof", {kWorkshop.cx(), f + h + 0.2, kWorkshop.cz()},
                         {kWorkshop.w() + 0.6, 0.4, kWorkshop.d() + 0.6}, {"box", {0.32, 0.34, 0.38, 1}}));
    const double front = kWorkshop.x1;
    for (int i = 0; i < 2; ++i)
      addChild(shop, shape("Door" + std::to_string(i + 1), {front + 0.03, f + 2, kRepairZ + (i ? 7.5 : -7.5)},
                           {0.06, 4, 5}, {"box", kWhite, "garage_door.png"}));
    addChild(shop,
             shape("Sign", {front + 0.08, f + 5.2, kRepairZ}, {0.1, 1.5, 7.5}, {"box", kWhite, "repair_sign.png"}));
    // Solid, so that riding into it is a collision.
    Json stand = shape("RepairStand", {front + 2.2, f + 0.7, kRepairZ}, {1.4, 1.4, 2.6},
                       {"box", kWhite, "repair_stand.png"}, true);
    stand["tag"] = "Repair";
    addChild(shop, stand);
    // Oil drums by the corner, out of the way.
    for (int i = 0; i < 3; ++i)
      addChild(shop, shape("Drum" + std::to_string(i + 1), {front + 1, f + 0.45, kWorkshop.z1 - 1 - i * 0.75},
                           {0.6, 0.45, 0.6}, {"cylinder", {0.16, 0.36, 0.62, 1}}, true));
    // The yard's wall, open where the side road comes in.
    Look wall{"box", {0.84, 0.82, 0.78, 1}, "concrete.png"};
    const double top = f + 1, bottom = f - 0.3;
    auto wallPiece = [&](const std::string& name, V3 a, V3 b) {
      const double len = std::hypot(b.x - a.x, b.z - a.z);
      const bool alongX = std::abs(b.x - a.x) > std::abs(b.z - a.z);
      Look l = wall;
      l.tileU = len / 8;
      l.tileV = (top - bottom) / 8;
      addChild(shop, shape(name, {(a.x + b.x) / 2, (top + bottom) / 2, (a.z + b.z) / 2},
                           alongX ? V3{len + 0.4, top - bottom, 0.4} : V3{0.4, top - bottom, len + 0.4}, l, true));
    };
    const double midX = kYard.cx(), gap0 = kWorkshopZ - kHalfRoad, gap1 = kWorkshopZ + kHalfRoad;
    wallPiece("WallSouthWest", {kYard.x0, 0, kYard.z0}, {midX, 0, kYard.z0});
    wallPiece("WallSouthEast", {midX, 0, kYard.z0}, {kYard.x1, 0, kYard.z0});
    wallPiece("WallNorthWest", {kYard.x0, 0, kYard.z1}, {midX, 0, kYard.z1});
    wallPiece("WallNorthEast", {midX, 0, kYard.z1}, {kYard.x1, 0, kYard.z1});
    wallPiece("WallWest", {kYard.x0, 0, kYard.z0}, {kYard.x0, 0, kYard.z1});
    wallPiece("WallEastSouth", {kYard.x1, 0, kYard.z0}, {kYard.x1, 0, gap0 - 0.2});
    wallPiece("WallEastNorth", {kYard.x1, 0, gap1 + 0.2}, {kYard.x1, 0, kYard.z1});
    // A board before the turning, on the right of riders coming down the south road.
    const Rgb post{0.3, 0.31, 0.33, 1};
    const V3 board{kSouthRoadX - kHalfRoad - 1.6, 0, kWorkshopZ + kHalfRoad + 6};
    addChild(shop, shape("WayPole", {board.x, 1.3, board.z - 0.06}, {0.1, 2.6, 0.1}, {"box", post}));
    addChild(shop, shape("WaySign", {board.x, 2.4, board.z}, {3.6, 0.72, 0.06}, {"box", kWhite, "repair_sign.png"}));
    return shop;
  }

  // ---- boost zones ----------------------------------------------------------------------------

  // On long straights: the approaches to the three jumps, the cross street by the stunt park and
  // the south road. Each is a volume across the road with chevrons painted on it.
  Json boosts() {
    Json b = node("Boosts");
    struct Zone {
      double x, z, yaw;
    };
    const Zone zones[] = {{-60, 108, 0}, {0, 108, 0}, {60, 108, 0}, {-80, kStreetZ[1], 90}, {kSouthRoadX, -110, 180}};
    int i = 0;
    for (const Zone& zone : zones) {
      Json boost = node("Boost" + std::to_string(++i), {zone.x, 0, zone.z}, {0, zone.yaw, 0});
      boost["tag"] = "Boost";
      addComponent(boost, boxCollider({0, 1, 0}, {kRoadWidth, 2, 9}, true));
      Look marking{"box", kWhite, "boost.png"};
      marking.transparent = true;
      addChild(boost, shape("Marking", {0, kRoadTop + 0.012, 0}, {kRoadWidth - 1.6, 0.02, 9}, marking));
      addChild(b, boost);
    }
    return b;
  }

  // ---- keys -----------------------------------------------------------------------------------

  // Along the streets, a few in the stunt park and out on the south roads, and at each jump: over
  // both ramps' decks, where a bike comes down, and one high over the middle of the canal.
  Json keys() {
    Json k = node("Keys");
    std::vector<V3> spots;
    const double road = kRoadTop;
    // The start street and the block the autopilot rides round.
    for (double z : {10.0, 45.0, 62.0, 122.0}) spots.push_back({0, road, z});
    spots.push_back({30, road, kStreetZ[2]});
    spots.push_back({kStreetX[3], road, 50});
    spots.push_back({30, road, kStreetZ[1]});
    // Cross streets and the other streets along z.
    for (double x : {-90.0, -30.0, 30.0, 90.0}) spots.push_back({x, road, kStreetZ[0]});
    for (double x : {-90.0, 90.0}) spots.push_back({x, road, kStreetZ[3]});
    for (double x : {-30.0, 30.0}) spots.push_back({x, road, kStreetZ[4]});
    for (double x : {-90.0, 0.0, 90.0}) spots.push_back({x, road, kStreetZ[5]});
    for (double x : {kStreetX.front(), kStreetX.back()})
      for (double z : {50.0, 110.0, 230.0}) spots.push_back({x, road, z});
    for (double x : {kStreetX[1], kStreetX[3]})
      for (double z : {-10.0, 230.0}) spots.push_back({x, road, z});
    // The jumps.
    for (const Jump& j : kJumps) {
      const double deck = kRoadTop - 0.02 + j.lip / 2;
      spots.push_back({j.x, deck, lipNorth(j) + j.length / 2});
      spots.push_back({j.x, deck, lipSouth(j) - j.length / 2});
      spots.push_back({j.x, j.lip + 0.2, (kCanalSouth + kCanalNorth) / 2});
    }
    // The stunt park: on the fun box and past a kicker.
    const Rect park = stuntParkRect();
    spots.push_back({park.cx(), kFunBoxTop, park.cz()});
    spots.push_back({park.cx() - 12, kRoadTop, park.cz() - 4});
    // South of the city: the south road, the side road and just short of the dead end.
    for (double z : {-80.0, -140.0, kDeadEndZ + 17}) spots.push_back({kSouthRoadX, road, z});
    spots.push_back({-150, road, kWorkshopZ});
    int i = 0;
    for (const V3& at : spots) addChild(k, prefab("key", "Key" + std::to_string(++i), at));
    return k;
  }

  void addHouse(Json& parent, V3 at, double yaw, int k) {
    static const Rgb walls[] = {{0.98, 0.9, 0.7, 1}, {0.96, 0.8, 0.66, 1}, {0.82, 0.9, 0.84, 1}, {0.95, 0.95, 0.92, 1}};
    static const Rgb roofs[] = {{0.7, 0.3, 0.22, 1}, {0.5, 0.24, 0.2, 1}, {0.32, 0.34, 0.38, 1}};
    const double w = rng_.range(8, 11), d = rng_.range(7, 9);
    const int floors = rng_.between(2, 3);
    const double h = floors * 3.0;
    Json house = node("House" + std::to_string(k), at, {0, yaw, 0});
    Look wall{"box", walls[rng_.between(0, 3)], "facade_plaster.png", std::round(w / 3.6) / 2, floors / 2.0};
    addChild(house, shape("Walls", {0, h / 2, 0}, {w, h, d}, wall, true));
    // A pitched roof: a box turned 45 degrees about the ridge, its lower half inside the walls.
    const double half = d / 2 + 0.4;
    const double side = half * std::sqrt(2.0);
    addChild(house,
             shape("Roof", {0, h, 0}, {w + 0.6, side, side}, {"box", roofs[rng_.between(0, 2)]}, false, {45, 0, 0}));
    addChild(parent, house);
  }
};

}  // namespace

Json buildCity(uint64_t seed) { return CityBuilder(seed).build(); }

// A golden key standing on its tip, turning above the street; the volume round it is what a bike
// collects it by. Its origin is on the surface below.
Json buildKey() {
  Json key = node("Key");
  key["tag"] = "Key";
  addComponent(key, boxCollider({0, 1.1, 0}, {2.4, 2.2, 2.4}, true));
  Json model = node("Model", {0, 1.3, 0}, {}, {1.3, 1.3, 1.3});
  addComponent(model, {{"type", "Spinner"}, {"axis", vec({0, 1, 0})}, {"degreesPerSecond", 120}});
  const Look gold{"box", kGold};
  // The bow: a ring of eight bars round a hole.
  const double ringRadius = 0.24, pi = 3.141592653589793;
  for (int i = 0; i < 8; ++i) {
    const double a = i * pi / 4;
    addChild(model, shape("Bow" + std::to_string(i + 1), {std::sin(a) * ringRadius, 0.34 + std::cos(a) * ringRadius, 0},
                          {0.22, 0.09, 0.08}, gold, false, {0, 0, -a * 180 / pi}));
  }
  addChild(model, shape("Collar", {0, 0.06, 0}, {0.2, 0.07, 0.1}, gold));
  addChild(model, shape("Shank", {0, -0.36, 0}, {0.09, 0.8, 0.08}, gold));
  addChild(model, shape("BitLow", {0.12, -0.7, 0}, {0.16, 0.08, 0.08}, gold));
  addChild(model, shape("BitHigh", {0.1, -0.52, 0}, {0.12, 0.08, 0.08}, gold));
  addChild(key, model);
  return key;
}

}  // namespace world_gen

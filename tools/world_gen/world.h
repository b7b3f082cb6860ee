#pragma once
// The prefabs world_gen writes: the ride's city, the menu's and the garage's stages, the bike on
// show in both, and the ride's HUD.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "scene_json.h"

namespace world_gen {

// Fixed numbers of the city's layout.
namespace city_layout {
inline constexpr double kRoadWidth = 10;
inline constexpr double kSidewalkWidth = 3;
inline constexpr double kRoadTop = 0.06;
inline constexpr double kKerbTop = 0.18;
inline constexpr double kVolumeHeight = 1.5;
// The canal the jumps cross, along x.
inline constexpr double kCanalSouth = 162, kCanalNorth = 178;
}  // namespace city_layout

Json buildCity(uint64_t seed);

// Where the city's streets run, for its traffic.
struct TrafficLayout {
  std::vector<double> streetX, streetZ;  // the street grid's centre lines
  std::vector<double> jumpStreetsX;      // streets along z that jump the canal (no lanes over it)
  double southRoadX = 0, workshopZ = 0, deadEndZ = 0, drivewayTopX = 0;
};
// The road paths on every lane, the brake zones and the two sets of lane arrows.
Json buildTraffic(const TrafficLayout& layout);
// The traffic's car models: prefab name and object.
std::vector<std::pair<std::string, Json>> buildCars();
// The pickup the city places along its streets.
Json buildKey();
Json buildBikeDisplay();
Json buildMenuBackdrop();
Json buildGarageStage();
Json buildRideHud();
// The options screen the main menu and the ride open (options_screen.cpp).
Json buildOptionsScreen();
// The four riders each ride bike carries, seated for that bike: prefab name and object.
std::vector<std::pair<std::string, Json>> buildRiderSets();
// The riders' animation controller and its clips: file name under assets/anim and text.
std::vector<std::pair<std::string, std::string>> buildRiderAnimations();

// The garage's display models (displays.cpp): a ride bike prefab's visible parts standing on
// y = 0, and rider `number` (1 … 4) of a ride bike's rider set standing, in the same parts and looks.
bool buildGarageBike(const Json& rideBike, Json& out, std::string& error);
bool buildGarageRider(const Json& riderSet, int number, Json& out, std::string& error);

// The ride's bike prefabs in the order of the garage's pages: bike 1 (free) to bike 7.
inline constexpr const char* kRideBikes[7] = {"naked", "tourer", "dirt", "cruiser", "cafe", "supermoto", "sport"};

// A ramp `width` wide that rises from `base` (its low end, on the road) over `length` metres to
// `lipHeight` above it, heading along +z turned by `yawDegrees` about y: one rotated box whose
// lower part sinks into the ground so that it reads as a wedge. Solid.
Json wedge(const std::string& name, V3 base, double yawDegrees, double length, double lipHeight, double width,
           const Look& look);

}  // namespace world_gen

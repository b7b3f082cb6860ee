// The backdrops of the menu and the garage: scenery only, with nothing to collide with.

#include <cmath>
#include <string>

#include "parts.h"
#include "world.h"

namespace world_gen {

namespace {

const Rgb kWhite{1, 1, 1, 1};

Json renderSettings(Rgb ambient, bool fog, Rgb fogColor, double fogStart, double fogEnd, Rgb top, Rgb horizon,
                    Rgb ground) {
  Json s = node("RenderSettings");
  Json c = {{"type", "RenderSettings"}, {"ambientColor", hex(ambient)}, {"fog", fog}};
  if (fog) {
    c["fogColor"] = hex(fogColor);
    c["fogStart"] = number(fogStart);
    c["fogEnd"] = number(fogEnd);
  }
  c["skyTopColor"] = hex(top);
  c["skyHorizonColor"] = hex(horizon);
  c["skyGroundColor"] = hex(ground);
  addComponent(s, c);
  return s;
}

Json sun(V3 rotation, Rgb color, double intensity) {
  Json s = node("Sun", {0, 30, 0}, rotation);
  addComponent(s, {{"type", "Light"}, {"color", hex(color)}, {"intensity", number(intensity)}});
  return s;
}

Json camera(V3 position, V3 target, double fov, bool clearSky, Rgb clear) {
  const double dx = target.x - position.x, dy = target.y - position.y, dz = target.z - position.z;
  const double yaw = std::atan2(dx, dz) * 180 / 3.141592653589793;
  const double pitch = -std::atan2(dy, std::hypot(dx, dz)) * 180 / 3.141592653589793;
  Json cam = node("MainCamera", position, {pitch, yaw, 0});
  cam["tag"] = "MainCamera";
  Json c = {{"type", "Camera"}, {"fieldOfView", number(fov)}, {"nearClip", 0.1}, {"farClip", 400}};
  if (!clearSky) {
    c["clearSky"] = false;
    c["clearColor"] = hex(clear);
  }
  addComponent(cam, c);
  return cam;
}

// A street lamp whose arm reaches along +x, with a soft halo round the lamp for the evening.
Json eveningLamp(const std::string& name, V3 at, double yaw) {
  Json l = node(name, at, {0, yaw, 0});
  const Look metal{"box", {0.16, 0.17, 0.2, 1}};
  addChild(l, shape("Pole", {0, 2.75, 0}, {0.16, 2.75, 0.16}, {"cylinder", metal.color}));
  addChild(l, shape("Arm", {0.7, 5.45, 0}, {1.6, 0.1, 0.26}, metal));
  addChild(l, shape("Lamp", {1.3, 5.36, 0}, {0.5, 0.1, 0.3}, {"box", {1, 0.88, 0.62, 1}, "", 1, 1, true}));
  addChild(l, shape("Glow", {1.3, 5.25, 0}, {1.2, 0.8, 1.2}, {"sphere", {1, 0.82, 0.5, 0.16}, "", 1, 1, true, true}));
  addChild(l, shape("Pool", {1.3, 0.025, 0}, {5, 0.002, 5}, {"cylinder", {1, 0.8, 0.5, 0.18}, "", 1, 1, true, true}));
  return l;
}

Json nightBuilding(const std::string& name, V3 centre, V3 size, Rgb tint, double floorHeight = 3.2) {
  Json b = node(name);
  const double floors = std::round(size.y / floorHeight);
  Look wall{"box",      tint, "facade_night.png", std::max(1.0, std::round((size.x + size.z) / 2 / 3.6)) / 2,
            floors / 2, true};
  addChild(b, shape("Walls", {centre.x, centre.y + size.y / 2, centre.z}, size, wall));
  addChild(b, shape("Roof", {centre.x, centre.y + size.y + 0.2, centre.z}, {size.x + 0.5, 0.5, size.z + 0.5},
                    {"box", {0.1, 0.1, 0.13, 1}, "", 1, 1, true}));
  return b;
}

}  // namespace

// A street corner at dusk, seen from the road: the bike parked on the corner's pavement and a
// side street running off towards the sunset on the right of the picture, where the menu's UI
// leaves the view open.
Json buildMenuBackdrop() {
  Json root = node("MenuBackdrop");
  Json env = node("Environment");
  const Rgb glow{0.98, 0.58, 0.36, 1};
  addChild(env, renderSettings({0.36, 0.33, 0.47, 1}, true, {0.8, 0.5, 0.42, 1}, 45, 230, {0.11, 0.13, 0.32, 1}, glow,
                               {0.14, 0.12, 0.15, 1}));
  // A low warm key light from behind the camera's left, so that the bike's front catches it.
  addChild(env, sun({22, 40, 0}, {1, 0.72, 0.5, 1}, 0.85));
  addChild(root, env);

  const V3 eye{1.5, 0.95, -3.3}, target{-1.0, 1.8, 6};
  Json cam = camera(eye, target, 48, true, {});
  addComponent(cam,
               {{"type", "CameraDrift"}, {"amplitude", vec({0.5, 0.1, 0.3})}, {"period", 36}, {"target", vec(target)}});
  addChild(root, cam);

  const double kerb = 0.18, far = 220;
  Json ground = node("Ground");
  addChild(ground, shape("Grass", {0, -0.5, 80}, {400, 1, 400}, {"box", {0.4, 0.4, 0.45, 1}, "grass.png", 50, 50}));
  const Rgb asphalt{0.8, 0.8, 0.86, 1};
  addChild(ground,
           shape("Road", {0, 0.01, -5}, {10, 0.1, 160}, {"box", asphalt, "road.png", 1, 160 / 9.0}, false, {0, 90, 0}));
  addChild(ground, shape("SideStreet", {9, 0.01, far / 2}, {10, 0.1, far}, {"box", asphalt, "road.png", 1, far / 9}));
  addChild(ground, shape("Crossing", {9, 0.065, -5}, {10, 0.04, 10}, {"box", asphalt, "crossing.png"}));
  const Rgb stone{0.78, 0.76, 0.84, 1};
  addChild(ground, shape("WestPavement", {-38, kerb - 0.1, far / 2}, {84, 0.2, far},
                         {"box", stone, "sidewalk.png", 84 / 6.0, far / 6}));
  addChild(ground, shape("EastPavement", {42, kerb - 0.1, far / 2}, {56, 0.2, far},
                         {"box", stone, "sidewalk.png", 56 / 6.0, far / 6}));
  addChild(root, ground);

  // The corner house behind the bike, the rows along the side street and along the road.
  Json buildings = node("Buildings");
  addChild(buildings, nightBuilding("Corner", {-5, kerb, 9}, {12, 12.8, 12}, {1, 0.95, 0.96, 1}));
  addChild(buildings, nightBuilding("RoadWest1", {-19, kerb, 10}, {14, 16, 14}, {0.92, 0.9, 1, 1}));
  addChild(buildings, nightBuilding("RoadWest2", {-35, kerb, 9}, {16, 9.6, 12}, {1, 0.92, 0.9, 1}));
  addChild(buildings, nightBuilding("RoadEast", {26, kerb, 9}, {14, 19.2, 12}, {0.95, 0.92, 1, 1}));
  for (int i = 0; i < 7; ++i) {
    const double z = 24 + i * 17;
    const double hw = 9.6 + 3.2 * ((i * 3) % 4), he = 12.8 + 3.2 * ((i * 5 + 1) % 3);
    addChild(buildings,
             nightBuilding("StreetWest" + std::to_string(i + 1), {-4, kerb, z}, {10, hw, 15}, {0.92, 0.9, 1, 1}));
    addChild(buildings,
             nightBuilding("StreetEast" + std::to_string(i + 1), {22, kerb, z - 6}, {10, he, 15}, {1, 0.93, 0.92, 1}));
  }
  addChild(root, buildings);

  Json lamps = node("Lamps");
  addChild(lamps, eveningLamp("Corner", {3.3, kerb, 0.7}, 0));
  for (int i = 0; i < 6; ++i) {
    addChild(lamps, eveningLamp("West" + std::to_string(i + 1), {3.4, kerb, 18.0 + i * 24}, 0));
    addChild(lamps, eveningLamp("East" + std::to_string(i + 1), {14.6, kerb, 30.0 + i * 24}, 180));
  }
  addChild(root, lamps);

  // The bike, parked on the pavement and leaning on its side stand (on its left, -x).
  const V3 bikeAt{2.1, kerb, 1.7};
  const double bikeYaw = 238;
  addChild(root, prefab("bike_display", "Bike", bikeAt, {0, bikeYaw, 6}));
  const double a = bikeYaw * 3.141592653589793 / 180;
  auto onBike = [&](V3 local) {
    return V3{bikeAt.x + local.x * std::cos(a) + local.z * std::sin(a), bikeAt.y + local.y,
              bikeAt.z - local.x * std::sin(a) + local.z * std::cos(a)};
  };
  addChild(root, pipe("SideStand", onBike({-0.1, 0.34, -0.12}), onBike({-0.34, 0, -0.06}), 0.03,
                      {"cylinder", {0.12, 0.12, 0.14, 1}}));
  return root;
}

// The showroom: a tiled floor closed in on all sides (the garage camera circles the bikes), a
// back wall with a roller door, the bike turntable under a spot in the middle, and the rider
// podium to its right. The camera is the garage scene's own: it carries the scene's orbit and
// its moves between the two.
Json buildGarageStage() {
  Json root = node("GarageStage");
  Json env = node("Environment");
  addChild(env, renderSettings({0.3, 0.32, 0.37, 1}, false, {}, 0, 0, {0.08, 0.09, 0.11, 1}, {0.12, 0.13, 0.15, 1},
                               {0.05, 0.05, 0.06, 1}));
  addChild(env, sun({58, -28, 0}, {1, 0.96, 0.9, 1}, 0.95));
  addChild(root, env);

  const double halfX = 10, halfZ = 8, height = 6;
  Json room = node("Room");
  addChild(room, shape("Floor", {0, -0.1, 0}, {2 * halfX, 0.2, 2 * halfZ},
                       {"box", kWhite, "floor_tiles.png", halfX / 2, halfZ / 2}));
  const Look panels{"box", {0.78, 0.8, 0.84, 1}, "wall_panels.png", halfX / 2, height / 3};
  Look side = panels;
  side.tileU = halfZ / 2;
  addChild(room, shape("BackWall", {0, height / 2, halfZ + 0.15}, {2 * halfX, height, 0.3}, panels));
  addChild(room, shape("FrontWall", {0, height / 2, -halfZ - 0.15}, {2 * halfX, height, 0.3}, panels));
  addChild(room, shape("LeftWall", {-halfX - 0.15, height / 2, 0}, {0.3, height, 2 * halfZ}, side));
  addChild(room, shape("RightWall", {halfX + 0.15, height / 2, 0}, {0.3, height, 2 * halfZ}, side));
  addChild(room, shape("Ceiling", {0, height + 0.1, 0}, {2 * halfX + 0.6, 0.2, 2 * halfZ + 0.6},
                       {"box", {0.12, 0.12, 0.14, 1}}));
  addChild(room, shape("GarageDoor", {1.5, 2.1, halfZ - 0.03}, {5.2, 4.2, 0.06}, {"box", kWhite, "garage_door.png"}));
  addChild(room, shape("DoorFrame", {1.5, 4.3, halfZ - 0.04}, {5.6, 0.25, 0.1}, {"box", {0.25, 0.26, 0.3, 1}}));
  // An orange accent stripe round the walls.
  const Look accent{"box", {0.95, 0.55, 0.16, 1}, "", 1, 1, true};
  addChild(room, shape("StripeBack", {0, 1.1, halfZ - 0.01}, {2 * halfX, 0.12, 0.02}, accent));
  addChild(room, shape("StripeFront", {0, 1.1, -halfZ + 0.01}, {2 * halfX, 0.12, 0.02}, accent));
  addChild(room, shape("StripeLeft", {-halfX + 0.01, 1.1, 0}, {0.02, 0.12, 2 * halfZ}, accent));
  addChild(room, shape("StripeRight", {halfX - 0.01, 1.1, 0}, {0.02, 0.12, 2 * halfZ}, accent));
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 2; ++j)
      addChild(room, shape("CeilingLight" + std::to_string(i * 2 + j + 1), {-5 + i * 5.0, height - 0.02, -3 + j * 6.0},
                           {2.6, 0.04, 0.35}, {"box", {1, 0.98, 0.92, 1}, "", 1, 1, true}));
  addChild(root, room);

  // Workshop odds and ends by the walls.
  Json props = node("Props");
  addChild(props, shape("ToolChest", {7.2, 0.55, 7.2}, {1.5, 1.1, 0.7}, {"box", {0.78, 0.14, 0.12, 1}}));
  addChild(props, shape("ToolChestTop", {7.2, 1.13, 7.2}, {1.55, 0.06, 0.75}, {"box", {0.2, 0.2, 0.22, 1}}));
  for (int i = 0; i < 4; ++i)
    addChild(props, shape("Tyre" + std::to_string(i + 1), {-7.4, 0.13 + i * 0.26, 6.9}, {0.75, 0.12, 0.75},
                          {"cylinder", {0.08, 0.08, 0.09, 1}}));
  addChild(props, shape("Drum", {-8.6, 0.45, 6.2}, {0.6, 0.45, 0.6}, {"cylinder", {0.16, 0.36, 0.62, 1}}));
  addChild(props, shape("Workbench", {4.6, 0.45, 7.45}, {2.4, 0.9, 0.8}, {"box", {0.36, 0.3, 0.26, 1}}));
  addChild(props, shape("Shelf", {9.5, 1.6, 3.2}, {0.6, 0.06, 2.8}, {"box", {0.36, 0.3, 0.26, 1}}));
  addChild(props, shape("ShelfLow", {9.5, 0.8, 3.2}, {0.6, 0.06, 2.8}, {"box", {0.36, 0.3, 0.26, 1}}));
  for (int i = 0; i < 3; ++i)
    addChild(props, shape("Helmet" + std::to_string(i + 1), {9.5, 1.79, 2.3 + i * 0.9}, {0.3, 0.32, 0.34},
                          {"sphere", i == 1 ? Rgb{0.12, 0.25, 0.62, 1} : Rgb{0.9, 0.9, 0.9, 1}}));
  addChild(props, shape("Bench", {-8.9, 0.45, -3}, {1.6, 0.9, 4}, {"box", {0.36, 0.3, 0.26, 1}}));
  addChild(props, shape("Toolboard", {-9.97, 2.2, -3}, {0.04, 1.6, 3.6}, {"box", {0.55, 0.5, 0.42, 1}}));
  addChild(root, props);

  // The bike turntable: a dark plinth with a glowing rim and a disc carrying the seven bikes
  // (one shown at a time), with a pale column of light from the lamp above.
  Json stand = node("Stand");
  addChild(stand, shape("Glow", {0, 0.02, 0}, {3.3, 0.02, 3.3}, {"cylinder", {1, 0.56, 0.18, 1}, "", 1, 1, true}));
  addChild(stand, shape("Plinth", {0, 0.09, 0}, {3.0, 0.09, 3.0}, {"cylinder", {0.14, 0.14, 0.16, 1}}));
  Json table = node("Turntable", {0, 0.18, 0});
  addChild(table, shape("Disc", {0, 0.025, 0}, {2.7, 0.025, 2.7}, {"cylinder", {0.5, 0.52, 0.56, 1}}));
  addChild(table, shape("Ring", {0, 0.03, 0}, {2.4, 0.022, 2.4}, {"cylinder", {0.34, 0.35, 0.38, 1}}));
  // The garage switches the bikes as the player pages, so they are kept out of the static batches.
  for (int page = 1; page <= 7; ++page) {
    Json bike = prefab(std::string("garage_bike_") + kRideBikes[page - 1], "Bike" + std::to_string(page), {0, 0.05, 0},
                       {0, 235, 0});
    bike["static"] = false;
    addChild(table, bike);
  }
  addChild(stand, table);
  addChild(stand,
           shape("Beam", {0, 3.05, 0}, {2.9, 2.95, 2.9}, {"cylinder", {1, 0.96, 0.86, 0.06}, "", 1, 1, true, true}));
  addChild(stand, shape("Spot", {0, 5.97, 0}, {1.6, 0.02, 1.6}, {"cylinder", {1, 0.98, 0.92, 1}, "", 1, 1, true}));
  addChild(root, stand);

  // The rider podium: the four riders (one shown at a time) turn slowly on it, so that the
  // player sees each outfit from all sides; each starts facing the rider page's view.
  Json podium = node("RiderStand", {7, 0, -0.5});
  addChild(podium, shape("Glow", {0, 0.02, 0}, {2.0, 0.02, 2.0}, {"cylinder", {0.3, 0.6, 1, 1}, "", 1, 1, true}));
  addChild(podium, shape("Podium", {0, 0.08, 0}, {1.8, 0.08, 1.8}, {"cylinder", {0.14, 0.14, 0.16, 1}}));
  Json spinner = node("Spinner", {0, 0.16, 0});
  addComponent(spinner, {{"type", "Turntable"}, {"speed", 10}});
  for (int rider = 1; rider <= 4; ++rider) {
    Json standing = prefab("garage_rider_" + std::to_string(rider), "Rider" + std::to_string(rider), {}, {0, 233.5, 0});
    standing["static"] = false;
    addChild(spinner, standing);
  }
  addChild(podium, spinner);
  addChild(podium, shape("Spot", {0, 5.97, 0}, {1.2, 0.02, 1.2}, {"cylinder", {1, 0.98, 0.92, 1}, "", 1, 1, true}));
  addChild(root, podium);
  return root;
}

}  // namespace world_gen

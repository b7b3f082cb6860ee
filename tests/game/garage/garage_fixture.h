/*
 * Builds a small garage scene from generated JSON and gives tests short ways to reach into it.
 * Construction writes the animator's controller file; a test then puts stored values in through
 * store() and calls loadGarage(), which assembles the text, loads it and runs a frame. The
 * component accessors look their object up by name and dereference it at once, so they need
 * loadGarage() to have run, while store() works before it. The paths in the garage components'
 * fields must match the object names generated in the same function.
 */
#pragma once
// A small garage: both garages on one object, seven bikes, four riders, the page panels and
// their buttons and labels, and a camera with an animator ("BackToBike", two short moves) and the
// orbit. Stored values are written before the garage loads, as a ride before it would have.

#include <string>

#include "engine/anim/animation_controller.h"
#include "engine/core/progress_store.h"
#include "game/game_fixture.h"
#include "game/garage/camera_rotate.h"
#include "game/garage/car_selection.h"
#include "game/garage/rider_selection.h"

namespace garage_test {

class GarageFixture : public testing_support::GameFixture {
 protected:
  // The camera's component names cam.json, so the file is written before any scene can load. With
  // the parameter false, an enabled animator leaves BikeView at once and moves the camera from (0,
  // 1, -5) to (6, 1, 0) in one second; true brings it back along the same line.
  GarageFixture() {
    const auto dir = assetDir() / "anim";
    std::filesystem::create_directories(dir);
    // "BackToBike" starts false here, so that only the rider garage can make it true.
    std::ofstream(dir / "cam.json") << R"({"parameters": [{"name": "BackToBike", "type": "bool"}],
      "layers": [{"name": "Base", "defaultState": "BikeView", "states": [
        {"name": "BikeView", "transitions": [{"to": "ToRider", "conditions": [{"parameter": "BackToBike", "is": false}]}]},
        {"name": "ToRider", "clip": {"length": 1, "rootMotion": false, "curves": [{"path": "", "property": "position",
          "keys": [{"time": 0, "value": [0, 1, -5]}, {"time": 1, "value": [6, 1, 0]}]}]},
         "transitions": [{"to": "ToBike", "conditions": [{"parameter": "BackToBike", "is": true}]}]},
        {"name": "ToBike", "clip": {"length": 1, "rootMotion": false, "curves": [{"path": "", "property": "position",
          "keys": [{"time": 0, "value": [6, 1, 0]}, {"time": 1, "value": [0, 1, -5]}]}]},
         "transitions": [{"to": "ToRider", "conditions": [{"parameter": "BackToBike", "is": false}]}]}]}]})";
  }

  void loadGarage() {
    std::string bikes, riders, bikeUi, riderUi, car, rider;
    // Each generated piece ends in a comma, which is valid JSON because the scene text puts
    // another element after it: a "Spare" object, a "Lock" object or the "ImageLock" field.
    for (int i = 1; i <= 7; ++i) bikes += R"({"name": "Bike)" + std::to_string(i) + R"("},)";
    for (int i = 1; i <= 4; ++i) riders += R"({"name": "Rider)" + std::to_string(i) + R"("},)";
    // Six buttons serve seven bikes, so the numbers are shifted: BuyCar1 buys the bike on page 2.
    for (int i = 1; i <= 6; ++i) {
      const std::string n = std::to_string(i);
      bikeUi += R"({"name": "Buy)" + n + R"("}, {"name": "Value)" + n + R"("},)";
      car +=
          R"("BuyButton)" + n + R"(": "Bikes/Buy)" + n + R"(", "BikeValue)" + n + R"(": "Bikes/Value)" + n + R"(", )";
    }
    for (int i = 1; i <= 7; ++i)
      car += R"("Bike)" + std::to_string(i) + R"(": "Stand/Bike)" + std::to_string(i) + R"(", )";
    // Here a button carries its rider's own number; rider 1 is free and has none.
    for (int i = 2; i <= 4; ++i) {
      const std::string n = std::to_string(i);
      riderUi += R"({"name": "Buy)" + n + R"("}, {"name": "Value)" + n + R"("},)";
      rider += R"("BuyButton)" + n + R"(": "Riders/Buy)" + n + R"(", "characterValue)" + n + R"(": "Riders/Value)" + n +
               R"(", )";
    }
    for (int i = 1; i <= 4; ++i)
      rider += R"("character)" + std::to_string(i) + R"(": "Podium/Rider)" + std::to_string(i) + R"(", )";
    // The animator starts disabled and the Riders panel inactive, so the garage opens on the bike
    // page with the orbit in charge of the camera. Both garage components share the one "Select"
    // object but have their own "Keys" text.
    loadSceneJson(R"({"objects": [
      {"name": "Stand", "children": [)" +
                  bikes + R"({"name": "Spare"}]},
      {"name": "Podium", "children": [)" +
                  riders + R"({"name": "Spare"}]},
      {"name": "Target", "position": [0, 0, 0]},
      {"name": "Camera", "position": [0, 1, -5], "components": [{"type": "Camera"},
        {"type": "AnimationController", "controller": "cam.json", "enabled": false},
        {"type": "CameraRotate", "targetObject": "Target"}]},
      {"name": "Bikes", "children": [)" +
                  bikeUi + R"(
        {"name": "Lock"}, {"name": "Insuf"}, {"name": "Keys", "components": [{"type": "Text"}]},
        {"name": "Speed", "components": [{"type": "Image"}]}, {"name": "Brake", "components": [{"type": "Image"}]},
        {"name": "Handling", "components": [{"type": "Image"}]}]},
      {"name": "Select"},
      {"name": "Riders", "active": false, "children": [)" +
                  riderUi + R"(
        {"name": "Lock"}, {"name": "Insuf"}, {"name": "Ride"}, {"name": "Keys", "components": [{"type": "Text"}]}]},
      {"name": "Garage", "components": [
        {"type": "CarSelection", )" +
                  car + R"("ImageLock": "Bikes/Lock", "selectButton": "Select",
         "TotalKeysText": "Bikes/Keys", "InsufMoney": "Bikes/Insuf", "SpeedBar": "Bikes/Speed",
         "BrakeBar": "Bikes/Brake", "handlingbar": "Bikes/Handling"},
        {"type": "RiderSelection", )" +
                  rider + R"("ImageLock": "Riders/Lock", "selectButton": "Riders/Ride",
         "InsufMoney": "Riders/Insuf", "mainCamera": "Camera", "characterSelectPnl": "Riders",
         "bikeSelectPnl": "Bikes", "playerSelectButton": "Select", "TotalKeysText": "Riders/Keys"}]}]})");
    frames(1);
  }

  engine::ProgressStore& store() { return eng().store(); }
  game::CarSelection& bikes() { return *obj("Garage")->getComponent<game::CarSelection>(); }
  game::RiderSelection& riders() { return *obj("Garage")->getComponent<game::RiderSelection>(); }
  engine::AnimationController& animator() { return *obj("Camera")->getComponent<engine::AnimationController>(); }
  game::CameraRotate& orbit() { return *obj("Camera")->getComponent<game::CameraRotate>(); }
  // Reads the object's own flag and not its parents', so on("Riders/Lock") can be true while the
  // Riders panel itself is still inactive.
  bool on(const std::string& path) { return obj(path)->activeSelf(); }
  std::string keysText(const std::string& page) { return obj(page + "/Keys")->getComponent<engine::Text>()->text; }
};

}  // namespace garage_test

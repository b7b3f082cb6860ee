// The garage as the game ships it (scenes/Selection.json, its stage and display models, the
// camera's moves): the bikes on show are the ride's bikes in page order, the riders wear four
// outfits, and the camera's orbit, animator and turntable orbit hand the view on without a jump.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "engine/anim/animation_controller.h"
#include "engine/render/mesh_renderer.h"
#include "game/game_fixture.h"
#include "game/garage/camera_rotate.h"
#include "game/garage/rider_selection.h"
#include "game/garage/rotate_car.h"

namespace {

namespace fs = std::filesystem;
using engine::Vec3;
using nlohmann::json;

const fs::path kShipped = TT_DEFAULT_ASSET_DIR;

json readShipped(const std::string& relative) {
  std::ifstream in(kShipped / relative);
  return json::parse(in, nullptr, true, true);
}

// The object at `path` ("A/B") among `objects`, in a scene or prefab file.
const json* findIn(const json& objects, const std::string& path) {
  const size_t slash = path.find('/');
  const std::string head = path.substr(0, slash);
  for (const json& o : objects) {
    const std::string name = o.contains("name") ? o["name"].get<std::string>() : "";
    if (name != head) continue;
    if (slash == std::string::npos) return &o;
    return o.contains("children") ? findIn(o["children"], path.substr(slash + 1)) : nullptr;
  }
  return nullptr;
}

const json& component(const json& object, const std::string& type) {
  for (const json& c : object["components"])
    if (c["type"] == type) return c;
  throw std::runtime_error("no " + type);
}

Vec3 vec(const json& v) { return {v[0].get<float>(), v[1].get<float>(), v[2].get<float>()}; }

class GarageSceneTest : public testing_support::GameFixture {
 protected:
  GarageSceneTest() {
    fs::copy_file(kShipped / "scenes" / "Selection.json", assetDir() / "scenes" / "Selection.json");
    for (const auto& f : fs::directory_iterator(kShipped / "prefabs"))
      fs::copy_file(f.path(), assetDir() / "prefabs" / f.path().filename());
    for (const char* dir : {"anim", "textures", "fonts"})
      fs::create_directory_symlink(kShipped / dir, assetDir() / dir);
  }
  void load() { ASSERT_TRUE(eng().loadSceneNow("Selection")) << logText(); }
  engine::Transform& camera() { return obj("MainCamera")->transform(); }
  game::RiderSelection& riders() { return *obj("GarageControl")->getComponent<game::RiderSelection>(); }
  game::CameraRotate& orbit() { return *obj("MainCamera")->getComponent<game::CameraRotate>(); }
  // A clip's first or last key of the camera's position and rotation.
  struct Pose {
    Vec3 position;
    engine::Quat rotation;
  };
  Pose key(const std::string& clip, bool last) {
    const json doc = readShipped("anim/" + clip);
    Pose p;
    for (const json& curve : doc["curves"]) {
      const json& k = last ? curve["keys"].back() : curve["keys"].front();
      if (curve["property"] == "position") p.position = vec(k["value"]);
      else p.rotation = engine::Quat::euler(vec(k["value"]));
    }
    return p;
  }
  void expectAt(const Pose& p, float tolerance) {
    EXPECT_NEAR((camera().position() - p.position).magnitude(), 0, tolerance);
    EXPECT_NEAR(engine::angleBetween(camera().rotation(), p.rotation), 0, 0.5f);
  }
};

TEST_F(GarageSceneTest, TheCameraHandsTheViewOnWithoutAJump) {
  load();
  const Pose bikeView = key("garage_to_bike.json", true), riderView = key("garage_to_rider.json", true);
  // The bike page starts where the move back ends and the move away starts.
  const Pose start = key("garage_to_rider.json", false);
  EXPECT_NEAR((start.position - bikeView.position).magnitude(), 0, 1e-4f);
  EXPECT_NEAR((key("garage_to_bike.json", false).position - riderView.position).magnitude(), 0, 1e-4f);
  expectAt(bikeView, 1e-4f);
  // The orbit takes the camera where the scene put it: its distance and target agree.
  EXPECT_NEAR((orbit().position - bikeView.position).magnitude(), 0, 1e-3f);
  frames(1);
  expectAt(bikeView, 0.03f);
  EXPECT_FALSE(obj("MainCamera")->getComponent<engine::AnimationController>()->enabled());

  riders().CharacterSelectButton();
  runSeconds(3.1f);
  expectAt(riderView, 1e-3f);
  // The animator holds the rider view against the turntable orbit's frame work; the zoom
  // still eases the field of view, which nothing else touches.
  obj("MainCamera")->getComponent<game::rotateCar>()->Zoomcamera();
  runSeconds(3);
  expectAt(riderView, 1e-3f);
  EXPECT_LT(obj("MainCamera")->getComponent<engine::Camera>()->fieldOfView, 36);

  riders().BikeSelectedButton();
  runSeconds(3.95f);
  expectAt(bikeView, 1e-3f);
  EXPECT_FALSE(orbit().enabled());
  // From the swap on the orbit has the camera; it moves on smoothly from the bike view.
  Vec3 last = camera().position();
  for (int i = 0; i < 30; ++i) {
    frames(1);
    EXPECT_LT((camera().position() - last).magnitude(), 0.05f) << "frame " << i;
    last = camera().position();
  }
  EXPECT_TRUE(orbit().enabled());
  EXPECT_NEAR((camera().position() - bikeView.position).magnitude(), 0, 0.3f);
}

TEST_F(GarageSceneTest, EachBikeOnShowIsTheRideBikeOfItsNumberWithoutItsRider) {
  const json ride = readShipped("scenes/GamePlay.json"), garage = readShipped("scenes/Selection.json");
  const json stage = readShipped("prefabs/garage_stage.json");
  const json& chooser = component(*findIn(ride["objects"], "RideControl"), "DataImplementer");
  const json& bikes = component(*findIn(garage["objects"], "GarageControl"), "CarSelection");
  const char* rideFields[] = {"MainCar",    "PlayerCar1", "PlayerCar2", "PlayerCar3",
                              "PlayerCar4", "PlayerCar5", "PlayerCar6"};
  std::set<std::string> seen;
  for (int page = 1; page <= 7; ++page) {
    SCOPED_TRACE("bike " + std::to_string(page));
    const std::string rideName = (*findIn(ride["objects"], chooser[rideFields[page - 1]]))["prefab"];
    std::string shown = bikes["Bike" + std::to_string(page)];
    ASSERT_TRUE(shown.starts_with("GarageStage/"));
    const std::string displayName = (*findIn(stage["children"], shown.substr(12)))["prefab"];
    seen.insert(displayName);
    const json rideBike = readShipped("prefabs/" + rideName + ".json");
    const json display = readShipped("prefabs/" + displayName + ".json");
    // The same parts, lifted by one amount so that the wheels stand on the turntable.
    float lift = -1;
    for (const char* part : {"SwingArm", "Steering", "Dash", "Body"}) {
      json a = *findIn(rideBike["children"], part), b = *findIn(display["children"], part);
      const Vec3 pa = a.contains("position") ? vec(a["position"]) : Vec3{}, pb = vec(b["position"]);
      if (lift < 0) lift = pb.y - pa.y;
      EXPECT_NEAR(pb.y - pa.y, lift, 1e-4f) << part;
      a.erase("position");
      b.erase("position");
      EXPECT_EQ(a, b) << part;
    }
    for (const char* wheel : {"coll_front_wheel/FrontWheel", "coll_rear_wheel/RearWheel"}) {
      const std::string name = std::string(wheel).substr(std::string(wheel).find('/') + 1);
      json a = *findIn(rideBike["children"], wheel), b = *findIn(display["children"], name);
      for (json* w : {&a, &b}) w->erase("position");
      EXPECT_EQ(a, b) << wheel;
    }
    EXPECT_EQ(findIn(display["children"], "Rider"), nullptr);
    EXPECT_EQ(display.contains("components"), false);  // no physics, no controllers
  }
  EXPECT_EQ(seen.size(), 7u);
}

TEST_F(GarageSceneTest, TheFourRidersWearFourOutfitsEachTheOneItWearsInTheRide) {
  load();
  auto colours = [&](engine::Object* rider) {
    std::map<std::string, engine::Color> out;
    for (int i = 0; i < rider->transform().childCount(); ++i) {
      engine::Object& part = rider->transform().child(i)->object();
      out[part.name()] = part.getComponent<engine::MeshRenderer>()->color;
    }
    return out;
  };
  std::vector<std::map<std::string, engine::Color>> outfits;
  for (int i = 1; i <= 4; ++i)
    outfits.push_back(colours(obj("GarageStage/RiderStand/Spinner/Rider" + std::to_string(i))));
  for (int a = 0; a < 4; ++a)
    for (int b = a + 1; b < 4; ++b) {
      EXPECT_NE(outfits[a]["Torso"], outfits[b]["Torso"]) << a + 1 << " and " << b + 1;
      EXPECT_NE(outfits[a]["Helmet"], outfits[b]["Helmet"]) << a + 1 << " and " << b + 1;
    }
  // Each wears what the same rider wears on the ride's bikes.
  const json riders = readShipped("prefabs/riders_naked.json");
  for (int i = 1; i <= 4; ++i) {
    const json ridden = *findIn(riders["children"], "Rider" + std::to_string(i));
    std::vector<const json*> parts;
    std::vector<const json*> todo{&ridden};
    while (!todo.empty()) {
      const json* o = todo.back();
      todo.pop_back();
      if (!o->contains("children")) continue;
      for (const json& c : (*o)["children"]) {
        if (c.contains("components")) parts.push_back(&c);
        todo.push_back(&c);
      }
    }
    ASSERT_FALSE(parts.empty());
    for (const json* part : parts) {
      const std::string name = (*part)["name"];
      if (!outfits[i - 1].count(name)) continue;
      std::string hex = component(*part, "MeshRenderer")["color"];
      if (hex.size() == 7) hex += "FF";
      engine::Color expected;
      engine::FieldCodec<engine::Color>::parse(expected, hex);
      EXPECT_EQ(outfits[i - 1][name], expected) << "rider " << i << " " << name;
    }
  }
}

}  // namespace

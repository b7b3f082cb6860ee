#pragma once
// On the player's bike: the lifetime distance ridden (km), a jump value that runs while the bike
// is off the street volumes, the best jump ever reached, and the rider model the player chose.

#include "engine/core/engine.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigid_body.h"
#include "engine/ui/widgets.h"

namespace game {

class missionComplete : public engine::Component {
 public:
  engine::Ref<engine::Text> distanceTraveledText;
  engine::Ref<engine::Text> TotalDistanceText;
  engine::Ref<engine::Object> character1, character2, character3, character4;
  engine::Ref<engine::Object> jumpGameobject;
  engine::Ref<engine::Text> jumpText;
  engine::Ref<engine::Text> bestjumpText;
  engine::Ref<engine::Object> recordGameobject;
  engine::Ref<engine::Text> bestJumpRecordText;

  float distanceTraveled = 0;  // km, all rides
  engine::Vec3 lastposition;
  float jumpTraveled = 0;
  // The bike's position at take-off (when it left a street volume). Each step of a jump adds the
  // bike's distance from it, so the value grows with the time spent in the air and the way flown.
  engine::Vec3 positions;
  float bestJump = 0;
  bool stay = false;   // the jump measure is off
  bool check = false;  // a landing may still be taken
  int characterSelect = 0;
  engine::Ref<engine::RigidBody> rb;

  static void describe(engine::TypeBuilder<missionComplete>& t) {
    t.field("distanceTraveledText", &missionComplete::distanceTraveledText)
        .field("TotalDistanceText", &missionComplete::TotalDistanceText)
        .field("character1", &missionComplete::character1)
        .field("character2", &missionComplete::character2)
        .field("character3", &missionComplete::character3)
        .field("character4", &missionComplete::character4)
        .field("jumpGameobject", &missionComplete::jumpGameobject)
        .field("jumpText", &missionComplete::jumpText)
        .field("bestjumpText", &missionComplete::bestjumpText)
        .field("recordGameobject", &missionComplete::recordGameobject)
        .field("bestJumpRecordText", &missionComplete::bestJumpRecordText)
        .field("distanceTraveled", &missionComplete::distanceTraveled)
        .field("lastposition", &missionComplete::lastposition)
        .field("jumpTraveled", &missionComplete::jumpTraveled)
        .field("positions", &missionComplete::positions)
        .field("bestJump", &missionComplete::bestJump)
        .field("stay", &missionComplete::stay)
        .field("check", &missionComplete::check)
        .field("characterSelect", &missionComplete::characterSelect)
        .field("rb", &missionComplete::rb);
  }
  void onCreate() override;
  void onStart() override;
  void onPhysicsStep() override;
  void onTriggerStay(engine::Collider& other) override;
  void onTriggerExit(engine::Collider& other) override;
  void onDisable() override;
  engine::Sequence Wait();
  engine::Sequence RecordWait();

 private:
  void showDistance();
  void showBestJump();
  void jumpStep();
};

}  // namespace game

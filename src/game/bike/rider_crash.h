#pragma once
// The rider on the bike, and coming off it. Sits on the bike beside its BikeController (after it
// in the component list) and sets the controller's `crashed` when the rider is thrown:
//  - a hard impact: a collision whose approach speed along the contact normal is above
//    `impactKmh` (a wall or a car head-on; a scrape at a shallow angle approaches slowly, the
//    wheels take a landing, and a repair point never throws the rider);
//  - a lean past `leanLimit` held for `leanSeconds`, or the bike upside down at once;
//  - a landing on the front wheel alone with the nose more than `noseDownLimit` down.
//
// On a crash the active rider model is hidden and a rag doll takes its place, in its pose, with
// its looks and the bike's velocity (see ragdoll.h); the crash sound plays from it. Each of its
// bodies passes through the bike it sat on until it has come out of it. The riderless bike gets a bike's own centre
// of mass and drag, so it falls over under physics, and in place of its colliders the hull of its
// parts without the wheels, which it lies still on (a round riding shape would roll); once tipped
// past 60 degrees it lets its wheels go until it stands nearly upright again.
//
// Getting back on goes through the controller's own restart step, asked for through the input
// hub as a Reset press would: by the player's Reset, or by itself `getBackOnDelay` seconds after
// the rag doll comes to rest. Before that step the bike is stood up at riding height where it
// fell, or on the nearest street when it fell into a building (the step itself lifts it only
// 0.1 m). A respawn from the water and a repair point end a crash too (they place the bike
// themselves); so does a full restart. The rider model shows again, and the rag doll goes once no
// chase camera follows it any more. All of it counts game time: a paused ride waits.

#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/core/engine.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigid_body.h"
#include "engine/physics/wheel_collider.h"

namespace game {

class BikeController;
class controlHub;
class Respawn;

class RiderCrash : public engine::Component {
 public:
  float impactKmh = 40;
  float leanLimit = 80;  // degrees
  float leanSeconds = 0.4f;
  float noseDownLimit = 45;  // degrees
  float getBackOnDelay = 3;  // seconds after the rag doll comes to rest
  // The riderless bike's centre of mass in its own space: higher than the low point the controller
  // rides on, so that it topples.
  engine::Vec3 riderlessCenterOfMass{0, -0.1f, 0};
  std::shared_ptr<engine::AudioClip> crashSound;

  // State, for scripts and tests.
  engine::Ref<engine::Object> ragdoll;     // while the rider is off the bike, and until the camera leaves it
  engine::Ref<engine::Object> riderModel;  // the model hidden by the crash
  std::string crashCause;                  // "impact", "lean", "upside down", "nose down" or "outside"
  float crashImpactKmh = 0;                // the approach speed of the impact that threw the rider
  float leanTime = 0;                      // seconds the bike has leaned past the limit
  float restTime = 0;                      // seconds the rag doll has lain at rest
  int crashes = 0;
  bool getBackOnAsked = false;  // waiting for the restart step

  static void describe(engine::TypeBuilder<RiderCrash>& t);
  void onStart() override;
  void onPhysicsStep() override;
  void afterFrame() override;
  void onCollision(const engine::Collision& hit) override;
  void onDisable() override;

  // Throws the rider off now (tests and scripts; the rules call it too).
  void Crash(const std::string& cause);
  // Asks for the rider to get back on, as the Reset control does.
  void GetBackOn();

  // The bike's height above the ground when it stands on fully extended wheels.
  float ridingHeight() const;
  // Where the bike is stood up when the rider gets back on from here: the spot itself, or the
  // nearest street when the spot lies inside a building.
  engine::Vec3 standingPlace(engine::Vec3 from) const;

 private:
  void beginCrash(const std::string& cause);
  void endCrash();
  void standUp();
  void ask(bool standUpFirst);
  bool ragdollAtRest() const;
  void separateFromRagdoll();
  void takeLyingShape();
  void giveBackRidingShape();
  void restWheelsOnceLying();
  bool cameraFollowsRagdoll() const;
  bool isOwnRagdoll(const engine::Object* o) const;
  engine::Object* findRiderModel() const;
  // The first static surface below `from` (bodies such as the rag doll or a car are passed
  // through), within `reach` metres.
  bool groundBelow(engine::Vec3 from, float reach, engine::Vec3& point) const;

  engine::Ref<BikeController> bike_;
  engine::Ref<engine::RigidBody> body_;
  engine::Ref<controlHub> hub_;
  engine::Ref<Respawn> respawn_;
  bool wasCrashed_ = false;
  bool stoodUp_ = false;
  bool standUpWanted_ = true;
  bool hubSetByUs_ = false;
  bool respawning_ = false;
  bool bothInAir_ = false;
  float crashTime_ = 0;                     // seconds since the rider came off
  engine::Vec2 ridingSleep_{0.05f, 0.05f};  // the bike's own sleep thresholds, kept while crashed
  // The bike's motion at the start of the step, before a hit in it kicked the bike.
  engine::Vec3 stepVelocity_, stepSpin_;
  bool thrownFromStep_ = false;
  // While crashed: the colliders the bike rides on, set aside for the shape it lies on.
  std::vector<engine::Ref<engine::Collider>> ridingShapes_;
  engine::Ref<engine::MeshCollider> lyingShape_;
  std::vector<engine::Ref<engine::WheelCollider>> idleWheels_;
};

}  // namespace game

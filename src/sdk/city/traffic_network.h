#pragma once
// What the traffic cars of one engine share: the list of cars on the road (so that they see one
// another without a ray cast each), the junction crossings they hold, the order in which they were
// placed, the brake zones' boxes, the player and the loose bodies that may lie on the road. One per
// engine, made by the first car that needs it; a second engine in the same process has its own and
// never sees the first one's cars.

#include <cstdint>
#include <limits>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/random.h"
#include "engine/physics/rigid_body.h"

namespace sdk::city {

class TrafficCar;

class TrafficNetwork : public engine::System {
 public:
  // The cars' own draws (their turns) come from a generator of their own, seeded by one draw of
  // the engine's: how the traffic drives never shifts what the game's components draw.
  explicit TrafficNetwork(engine::Engine& engine)
      : engine_(engine), random_(static_cast<uint64_t>(engine.random().range(0, std::numeric_limits<int>::max()))) {}

  // The engine's network, made on first use.
  static TrafficNetwork& of(engine::Engine& engine);

  void join(TrafficCar& car);
  void leave(TrafficCar& car);
  const std::vector<TrafficCar*>& cars() const { return cars_; }
  // Numbers cars in the order they were placed (1 first).
  uint64_t nextSerial() { return ++serials_; }
  engine::Random& random() { return random_; }
  // How many times a stuck car has gone back onto its lane.
  uint64_t replacements() const { return replacements_; }
  void countReplacement() { ++replacements_; }

  // A movement across a junction: which way in (a unit vector on the ground) and the curve it
  // drives, from the end of the lane it leaves to the start of the lane it takes.
  struct Movement {
    engine::Vec3 centre, in;
    std::vector<engine::Vec3> curve;
  };
  // Whether `car` may go into the junction along `m` now: no other car holds a movement of that
  // junction whose curve comes near its own (cars coming in the same way follow one another
  // instead). A holder that has stood still for long (something holds it inside or before the
  // crossing) no longer keeps the others out.
  bool mayCross(const TrafficCar& car, const Movement& m) const { return !crossingHolder(car, m); }
  // The car whose movement keeps `car` out, or nullptr.
  const TrafficCar* crossingHolder(const TrafficCar& car, const Movement& m) const;
  void claim(const TrafficCar& car, const Movement& m);
  void release(const TrafficCar& car);

  // The lowest target speed (m/s) of the brake zones whose boxes hold the point; infinite outside
  // every zone. The zones stand still: their boxes are read again only after the scene changed.
  float zoneSpeed(engine::Vec3 point);

  // The object tagged "Player", looked up again only after the scene changed.
  engine::Object* player();

  // A dynamic body that is no traffic car's own (a rag doll's limb, the fallen bike, a crate), as
  // it stood after the last physics step: the box round its colliders, in the world.
  struct LooseBody {
    engine::RigidBody* body = nullptr;
    const TrafficCar* partOf = nullptr;  // the traffic car it belongs to (a trailer), if any
    bool player = false;                 // the body of the object tagged "Player"
    engine::Vec3 centre;
    engine::Vec3 axes[3];  // the box's half extents along its own axes
  };
  // Gathered again after the scene changed, their poses once a physics step: the cars look them up
  // without a ray cast, so that what lies below the nose ray stops them too.
  const std::vector<LooseBody>& looseBodies();

 private:
  struct Zone {
    engine::Mat4 toLocal;
    engine::Vec3 centre, half;
    float speed = 0;  // m/s
  };
  struct Claim {
    const TrafficCar* car;
    Movement movement;
  };
  void refreshZones();
  void refreshLooseBodies();
  struct LooseShape {
    engine::Ref<engine::RigidBody> body;
    const TrafficCar* partOf = nullptr;
    engine::Vec3 centre, half;  // in the body's own frame
  };

  engine::Engine& engine_;
  engine::Random random_;
  std::vector<TrafficCar*> cars_;
  std::vector<Claim> claims_;
  uint64_t serials_ = 0;
  uint64_t replacements_ = 0;
  std::vector<Zone> zones_;
  uint64_t zonesVersion_ = std::numeric_limits<uint64_t>::max();
  engine::Ref<engine::Object> player_;
  uint64_t playerVersion_ = std::numeric_limits<uint64_t>::max();
  std::vector<LooseShape> looseShapes_;
  std::vector<LooseBody> loose_;
  uint64_t looseVersion_ = std::numeric_limits<uint64_t>::max();
  uint64_t looseStep_ = std::numeric_limits<uint64_t>::max();
};

}  // namespace sdk::city

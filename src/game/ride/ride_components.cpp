/*
 * Adds the ride's component classes to the type registry, each under a string name.
 */
#include "game/ride/ride_components.h"

#include "engine/core/type_registry.h"
#include "game/ride/boost.h"
#include "game/ride/collecting_point.h"
#include "game/ride/mission_complete.h"
#include "game/ride/repairing.h"
#include "game/ride/respawn.h"
#include "game/ride/restart.h"
#include "game/ride/speed_readout.h"
#include "game/ride/timer_reduce.h"

namespace game {

void registerRideComponents(engine::TypeRegistry& types) {
  // The names are plain strings that the compiler does not compare with the classes: renaming a
  // class leaves its registered name as it was, lower-case first letter included.
  types.add<missionComplete>("missionComplete");
  types.add<CollectingPoint>("CollectingPoint");
  types.add<Boost>("Boost");
  types.add<Respawn>("Respawn");
  types.add<Restart>("Restart");
  types.add<Repairing>("Repairing");
  types.add<TimerReduce>("TimerReduce");
  types.add<SpeedReadout>("SpeedReadout");
}

}  // namespace game

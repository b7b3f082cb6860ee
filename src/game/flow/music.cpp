/*
 * Detects a copy by counting active Music components, itself included.
 */
#include "game/flow/music.h"

namespace game {

void Music::onCreate() {
  engine().keepAcrossLoads(&object());
  if (engine().countActiveWith(type()) >= 2) engine().destroyImmediate(&object());
}

}  // namespace game

/*
 * Draws the listed brake zones each frame while debug drawing is on.
 */
#include "sdk/city/saic_brake_zone.h"

#include "engine/physics/collider.h"
#include "engine/render/debug_draw.h"

namespace sdk::city {

void SAICBrakeZonesContainer::afterFrame() {
  engine::DebugDraw* debug = engine::debugDraw(engine());
  if (!debug || !debug->enabled()) return;
  for (const engine::TransformRef& zone : brakeZones) {
    engine::Object* o = zone.object();
    const auto* box = o ? o->getComponent<engine::BoxCollider>() : nullptr;
    if (!box) continue;
    // The collider's centre and size are in the zone's own space, so its matrix places, turns and
    // scales them.
    debug->box(o->transform().localToWorldMatrix(), box->center, box->size, {1, 0, 0, 0.25f});
  }
}

}  // namespace sdk::city

#pragma once
// The city package's road paths. A waypoint container is the path of one lane between two
// junctions: its waypoints are the container object's children, in order, each a position and a
// rotation facing along the lane. `next` lists the containers that leave the junction at its end,
// among which a car takes its turn.

#include <vector>

#include "engine/core/engine.h"
#include "engine/core/type_registry.h"

namespace sdk::city {

class WaypointContainer : public engine::Component {
 public:
  std::vector<engine::Ref<WaypointContainer>> next;

  static void describe(engine::TypeBuilder<WaypointContainer>& t) {
    t.field("next", &WaypointContainer::next);
    t.property("waypointCount", &WaypointContainer::waypointCount);
  }

  int waypointCount() const { return transform().childCount(); }
  // The waypoint's transform; throws std::out_of_range past the last one.
  engine::Transform& waypoint(int index) const;
  engine::Vec3 waypointPosition(int index) const { return waypoint(index).position(); }
  engine::Quat waypointRotation(int index) const { return waypoint(index).rotation(); }
};

}  // namespace sdk::city

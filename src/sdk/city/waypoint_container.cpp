/*
 * Checks an index against the container's child count at the moment of the call, so a negative
 * index, or any index on an empty path, throws rather than yielding a transform.
 */
#include "sdk/city/waypoint_container.h"

#include <stdexcept>
#include <string>

namespace sdk::city {

engine::Transform& WaypointContainer::waypoint(int index) const {
  engine::Transform* t = index >= 0 && index < waypointCount() ? transform().child(index) : nullptr;
  if (!t)
    throw std::out_of_range("road path " + object().path() + " has no waypoint " + std::to_string(index) + " (it has " +
                            std::to_string(waypointCount()) + ")");
  return *t;
}

}  // namespace sdk::city

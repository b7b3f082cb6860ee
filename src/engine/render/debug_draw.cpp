/*
 * Queues boxes while a switch is on; F4 flips it, leaving boxes already queued until frameEnd.
 */
#include "engine/render/debug_draw.h"

namespace engine {

void DebugDraw::box(const Mat4& localToWorld, Vec3 center, Vec3 size, Color color) {
  if (enabled_) boxes_.push_back({localToWorld, center, size, color});
}

void DebugDraw::frameBegin() {
  if (engine_.input().keyDown("f4")) enabled_ = !enabled_;
}

}  // namespace engine

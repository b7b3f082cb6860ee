#pragma once
// The debug view: shapes that components hand in while it is on, drawn by the renderer over the
// frame's world as translucent, unlit solids, and forgotten at the end of the frame. F4 switches
// it on and off. Headless runs keep the list too, so tests see what would be drawn.

#include <vector>

#include "engine/core/engine.h"
#include "engine/core/math.h"

namespace engine {

class DebugDraw : public System {
 public:
  struct Box {
    Mat4 localToWorld;  // the space the box is laid out in
    Vec3 center;
    Vec3 size;
    Color color;
  };

  explicit DebugDraw(Engine& engine) : engine_(engine) {}

  bool enabled() const { return enabled_; }
  void setEnabled(bool on) { enabled_ = on; }
  // A box of `size` centred on `center`, both in the space of `localToWorld`; ignored while the
  // view is off.
  void box(const Mat4& localToWorld, Vec3 center, Vec3 size, Color color);
  const std::vector<Box>& boxes() const { return boxes_; }

  void frameBegin() override;
  void frameEnd() override { boxes_.clear(); }

 private:
  Engine& engine_;
  bool enabled_ = false;
  std::vector<Box> boxes_;
};

// The engine's debug view, or nullptr when it has none.
inline DebugDraw* debugDraw(Engine& engine) { return engine.system<DebugDraw>(); }

}  // namespace engine

#pragma once
// The viewpoint the world is drawn from: a perspective camera at its object's position looking
// along its forward axis, and conversions between screen pixels (origin bottom left) and the
// world for the current screen.

#include "engine/core/engine.h"

namespace engine {

// A half-line from `origin` along the unit vector `direction`.
struct ViewRay {
  Vec3 origin;
  Vec3 direction;
  Vec3 at(float distance) const { return origin + direction * distance; }
};

class Camera : public Component {
 public:
  float fieldOfView = 60;  // vertical, degrees
  float nearClip = 0.3f;
  // The far distance: nothing beyond it is drawn.
  float farClip = 1000;
  Color clearColor{0.19f, 0.30f, 0.47f, 1};
  // Clears to the scene's sky gradient; without it, to `clearColor`.
  bool clearSky = true;
  // Kept from scene files; only the main camera draws.
  float depth = 0;

  static void describe(TypeBuilder<Camera>& t) {
    t.field("fieldOfView", &Camera::fieldOfView)
        .field("nearClip", &Camera::nearClip)
        .field("farClip", &Camera::farClip)
        .field("clearColor", &Camera::clearColor)
        .field("clearSky", &Camera::clearSky)
        .field("depth", &Camera::depth);
  }

  // Width over height of the screen.
  float aspect() const;
  // World to the camera's own axes (x right, y up, z forward), ignoring the object's scale.
  Mat4 viewMatrix() const;
  Mat4 projectionMatrix() const;
  // The same view volume ending at `farLimit` when that is nearer than the far clip: what lies
  // beyond the fog's end need not be drawn.
  Mat4 projectionMatrix(float farLimit) const;

  // Screen pixels and, in z, the distance in front of the camera (negative behind it).
  Vec3 worldToScreenPoint(Vec3 world) const;
  // The world point at screen pixels (x, y) and `z` units in front of the camera.
  Vec3 screenToWorldPoint(Vec3 screen) const;
  // From the near plane through the screen point.
  ViewRay screenPointToRay(Vec2 screen) const;
};

// The camera on an object tagged "MainCamera" that is active and enabled, else the first active
// and enabled camera; null when there is none.
Camera* mainCamera(Engine& engine);

}  // namespace engine

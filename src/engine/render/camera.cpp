/*
 * Turns a camera's fields and its object's transform into view and projection matrices, and
 * converts points between screen pixels and the world. The pixel conversions scale by the tangent
 * of half the field of view and by the aspect. screenPointToRay builds on screenToWorldPoint,
 * which undoes worldToScreenPoint for points off the camera's plane while the screen has a size.
 */
#include "engine/render/camera.h"

#include <algorithm>

namespace engine {

namespace {

// The clamp matches projectionMatrix, so pixel conversions agree with what is drawn.
float tanHalfFov(const Camera& c) { return std::tan(std::clamp(c.fieldOfView, 1.0f, 179.0f) * kDeg2Rad * 0.5f); }

}  // namespace

float Camera::aspect() const {
  const Device& d = engine().device();
  return d.screenHeight() > 0 && d.screenWidth() > 0
             ? static_cast<float>(d.screenWidth()) / static_cast<float>(d.screenHeight())
             : 1.0f;
}

Mat4 Camera::viewMatrix() const {
  const Transform& t = transform();
  return Mat4::trs({}, t.rotation().inverse(), Vec3::one()) * Mat4::translate(-t.position());
}

Mat4 Camera::projectionMatrix() const { return projectionMatrix(farClip); }

Mat4 Camera::projectionMatrix(float farLimit) const {
  const float nearZ = std::max(nearClip, 1e-4f);
  // Keeps the far plane beyond the near one, so the depth range is not empty: near 0.3 with a
  // limit of 0 gives 0.3003.
  const float farZ = std::max(std::min(farClip, farLimit), nearZ * 1.001f);
  return Mat4::perspective(std::clamp(fieldOfView, 1.0f, 179.0f), aspect(), nearZ, farZ);
}

Vec3 Camera::worldToScreenPoint(Vec3 world) const {
  const Vec3 v = viewMatrix().transformPoint(world);
  const Device& d = engine().device();
  const float w = static_cast<float>(d.screenWidth()), h = static_cast<float>(d.screenHeight());
  // Points exactly in the camera's plane have no projection; keep them finite.
  const float z = std::fabs(v.z) < 1e-6f ? (v.z < 0 ? -1e-6f : 1e-6f) : v.z;
  const float th = tanHalfFov(*this);
  const float nx = v.x / (z * th * aspect());
  const float ny = v.y / (z * th);
  // z is the unadjusted depth, so callers can still tell points behind the camera.
  return {(nx + 1) * 0.5f * w, (ny + 1) * 0.5f * h, v.z};
}

Vec3 Camera::screenToWorldPoint(Vec3 screen) const {
  const Device& d = engine().device();
  const auto w = static_cast<float>(std::max(1, d.screenWidth()));
  const auto h = static_cast<float>(std::max(1, d.screenHeight()));
  const float nx = screen.x / w * 2 - 1, ny = screen.y / h * 2 - 1;
  const float th = tanHalfFov(*this);
  // On a screen 600 high, y = 450 gives ny = 0.5; at 60 degrees and z = 10 the local y is about
  // 2.89.
  const Vec3 local{nx * screen.z * th * aspect(), ny * screen.z * th, screen.z};
  return transform().position() + transform().rotation() * local;
}

ViewRay Camera::screenPointToRay(Vec2 screen) const {
  const Vec3 nearPoint = screenToWorldPoint({screen.x, screen.y, std::max(nearClip, 1e-4f)});
  return {nearPoint, (nearPoint - transform().position()).normalized()};
}

Camera* mainCamera(Engine& engine) {
  Camera* first = nullptr;
  for (Object* o : engine.allActiveObjects()) {
    for (const auto& c : o->components()) {
      auto* cam = dynamic_cast<Camera*>(c.get());
      if (!cam || !cam->isActiveAndEnabled()) continue;
      if (o->compareTag("MainCamera")) return cam;
      if (!first) first = cam;
    }
  }
  return first;
}

}  // namespace engine

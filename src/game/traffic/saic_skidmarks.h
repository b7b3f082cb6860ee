#pragma once
// The skid-mark manager of the traffic cars: one ring of mark points shared by every wheel, and
// one mesh of dark strips fading with each point's intensity, rebuilt after any frame in which
// points were added. The points are world positions, so the manager's object sits at the origin.
// Its renderer needs a material that shows the vertex colours' alpha.

#include <memory>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/type_registry.h"
#include "engine/render/mesh.h"

namespace game {

// One point of the ring.
struct markSection {
  engine::Vec3 pos;
  engine::Vec3 normal;
  engine::Vec4 tangent;  // the strip's sideways direction, w = 1
  engine::Vec3 posl, posr;
  float intensity = 0;
  int lastIndex = 0;  // the point this one continues from, -1 for the first of a strip
};

}  // namespace game

namespace engine {
template <>
struct FieldCodec<game::markSection> {
  static const char* kind() { return "skid mark point"; }
  static std::string text(const game::markSection& m) {
    return "{pos " + FieldCodec<Vec3>::text(m.pos) + ", intensity " + formatGeneral(m.intensity) + ", lastIndex " +
           std::to_string(m.lastIndex) + "}";
  }
  static bool equals(const game::markSection& m, std::string_view s) { return text(m) == s; }
  static Object* target(const game::markSection&) { return nullptr; }
};
}  // namespace engine

namespace game {

class SAICSkidmarks : public engine::Component {
 public:
  int maxMarks = 1024;
  float markWidth = 0.275f;
  float groundOffset = 0.02f;
  float minDistance = 0.1f;  // kept for the scene; the ring takes every point it is given
  int indexShift = 0;
  int numMarks = 0;
  std::vector<markSection> skidmarks;
  bool updated = false;

  static void describe(engine::TypeBuilder<SAICSkidmarks>& t) {
    t.field("maxMarks", &SAICSkidmarks::maxMarks)
        .field("markWidth", &SAICSkidmarks::markWidth)
        .field("groundOffset", &SAICSkidmarks::groundOffset)
        .field("minDistance", &SAICSkidmarks::minDistance)
        .property("indexShift", &SAICSkidmarks::indexShift)
        .property("numMarks", &SAICSkidmarks::numMarks)
        .property("skidmarks", &SAICSkidmarks::skidmarks)
        .property("updated", &SAICSkidmarks::updated);
  }

  void onCreate() override;
  void onStart() override;
  void afterFrame() override;

  // Adds a point; returns its index, or -1 when nothing was added (a negative intensity).
  int AddSkidMark(engine::Vec3 pos, engine::Vec3 normal, float intensity, int lastIndex);

  const engine::Mesh* mesh() const { return mesh_.get(); }

 private:
  void rebuild();
  int ring() const { return static_cast<int>(skidmarks.size()); }

  std::shared_ptr<engine::Mesh> mesh_;
  std::vector<engine::Vec3> vertices_, normals_;
  std::vector<engine::Vec4> tangents_;
  std::vector<engine::Color> colors_;
  std::vector<engine::Vec2> uv_;
  std::vector<uint32_t> triangles_;
  size_t shapeQuads_ = 0;  // quads in the texture coordinates and triangles last set
};

}  // namespace game

#pragma once
// Draws a mesh at its object's transform (which also scales it) with a material of its own.
//
// Scene fields: "mesh" ("box", "cylinder", "sphere", "capsule", "plane" or "" for a mesh that
// code sets), "color", "texture" (a file under assets/textures), "transparent", "vertexColors",
// "unlit" and "decal". The fields seed the renderer's material; a field changed later (a script's "set")
// is copied into it again, while code may change the material directly, e.g. to fade its alpha.

#include <memory>

#include "engine/core/engine.h"
#include "engine/core/field_codecs.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/primitives.h"
#include "engine/render/texture_library.h"

namespace engine {

// Shapes by name in scene files, so that a misspelt shape stops the load with a message.
template <>
struct FieldCodec<PrimitiveType> : CodecDefaults<PrimitiveType> {
  static const char* kind() { return "mesh shape"; }
  static void read(PrimitiveType& v, const nlohmann::json& j, FieldContext&) {
    if (!j.is_string())
      throw FieldError("expected a mesh shape: \"box\", \"cylinder\", \"sphere\", \"capsule\", \"plane\" or \"\"");
    parse(v, j.get<std::string>());
  }
  static std::string text(PrimitiveType v) { return std::string(primitiveName(v)); }
  static void parse(PrimitiveType& v, std::string_view s) {
    auto t = primitiveFromName(s);
    if (!t)
      throw FieldError("'" + std::string(s) + "' is no mesh shape (box, cylinder, sphere, capsule, plane or \"\")");
    v = *t;
  }
};

// What a material looks like, for scripts that print one.
template <>
struct FieldCodec<std::shared_ptr<Material>> {
  static const char* kind() { return "material"; }
  static std::string text(const std::shared_ptr<Material>& m) {
    if (!m) return "null";
    std::string out = "colour " + FieldCodec<Color>::text(m->color);
    if (m->texture) out += ", texture " + FieldCodec<std::shared_ptr<Texture>>::text(m->texture);
    if (m->transparent) out += ", transparent";
    if (m->decal) out += ", decal";
    return out;
  }
  static bool equals(const std::shared_ptr<Material>& m, std::string_view s) { return text(m) == s; }
  static Object* target(const std::shared_ptr<Material>&) { return nullptr; }
};

class MeshRenderer : public Component {
 public:
  PrimitiveType mesh = PrimitiveType::None;
  Color color = Color::white();
  std::shared_ptr<Texture> texture;
  bool transparent = false;
  bool vertexColors = false;
  bool unlit = false;
  bool decal = false;

  static void describe(TypeBuilder<MeshRenderer>& t) {
    t.field("mesh", &MeshRenderer::mesh)
        .field("color", &MeshRenderer::color)
        .field("texture", &MeshRenderer::texture)
        .field("transparent", &MeshRenderer::transparent)
        .field("vertexColors", &MeshRenderer::vertexColors)
        .field("unlit", &MeshRenderer::unlit)
        .field("decal", &MeshRenderer::decal)
        .passive();
  }

  void onEnable() override;
  void onDisable() override;

  // What is drawn: the mesh code set, else the shape the "mesh" field names (null: nothing).
  // Changing the field later replaces a mesh that code set.
  const std::shared_ptr<const Mesh>& sharedMesh();
  void setMesh(std::shared_ptr<const Mesh> m);

  // This renderer's own material (made from the fields on first use).
  Material& material() { return *sharedMaterial(); }
  const std::shared_ptr<Material>& sharedMaterial();
  // Draws with a material shared with other renderers; the fields then write into it.
  void setSharedMaterial(std::shared_ptr<Material> m);

  // The renderer's place in the drawing list (-1: not listed).
  int renderSlotInternal = -1;
  // Where the static batches keep it: the batches it was merged into (0: none), its cell and
  // place there, and whether it is in the merged meshes now.
  struct BatchSlot {
    uint64_t generation = 0;
    int cell = -1;
    int member = -1;
    bool merged = false;
  };
  BatchSlot batchSlotInternal;

 private:
  struct Applied {
    PrimitiveType mesh = PrimitiveType::None;
    Color color;
    const Texture* texture = nullptr;
    bool transparent = false;
    bool vertexColors = false;
    bool unlit = false;
    bool decal = false;
  };
  void syncFields();

  std::shared_ptr<const Mesh> mesh_;
  std::shared_ptr<Material> material_;
  Applied applied_;
  bool meshApplied_ = false;
};

}  // namespace engine

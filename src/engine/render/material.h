#pragma once
// How a mesh's surface looks: a colour, an optional texture, and how light, vertex colours and
// transparency apply. Shared between renderers as std::shared_ptr<Material>.

#include <memory>

#include "engine/core/math.h"
#include "engine/render/texture.h"

namespace engine {

struct Material {
  Color color = Color::white();
  // Multiplies the colour; texture coordinates are scaled, then offset.
  std::shared_ptr<Texture> texture;
  Vec2 textureScale{1, 1};
  Vec2 textureOffset{0, 0};
  // Multiplies by each vertex's colour, alpha included (fading decals, skid marks).
  bool vertexColors = false;
  // Alpha-blended, drawn after all opaque surfaces from the farthest to the nearest, without
  // hiding what lies behind it.
  bool transparent = false;
  // Lies on another surface (skid marks, road paint): pulled toward the camera in the depth test,
  // so that it wins against the surface just below it at any distance instead of flickering into it.
  bool decal = false;
  // Shows its colour as it is, without sun or ambient light (fog still veils it).
  bool unlit = false;
  // Draws the back of the triangles too (flat signs seen from both sides).
  bool doubleSided = false;
  // Light of its own, added after lighting (red brake lights, glowing signs).
  Color emission = Color::black();
};

}  // namespace engine

#pragma once
// The built-in shapes, centred on the origin, with normals, tangents and texture coordinates,
// in the sizes the common engines use so that a scene's scale reads the same:
//   box       1 x 1 x 1
//   sphere    diameter 1
//   cylinder  diameter 1, height 2 (y from -1 to 1), along y, with caps
//   capsule   diameter 1, height 2 overall (half-spheres of radius 0.5 at y = +-0.5), along y
//   plane     10 x 10 on x and z, facing +y, in 10 x 10 squares
// An object's transform scales them.

#include <memory>
#include <optional>
#include <string_view>

#include "engine/render/mesh.h"

namespace engine {

enum class PrimitiveType { None, Box, Cylinder, Sphere, Capsule, Plane };

// A new mesh of the shape (the caller may change it); None gives an empty mesh.
std::shared_ptr<Mesh> makePrimitive(PrimitiveType type);
// One shared, unchanging mesh per shape for everything that draws it; null for None.
std::shared_ptr<const Mesh> sharedPrimitive(PrimitiveType type);

// "box", "cylinder", "sphere", "capsule", "plane" and "" (none).
std::string_view primitiveName(PrimitiveType type);
std::optional<PrimitiveType> primitiveFromName(std::string_view name);

}  // namespace engine

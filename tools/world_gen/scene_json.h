#pragma once
// Building blocks for the prefab files: objects with transforms, the components the world uses,
// and a writer that keeps one object to a line so that the files stay readable in a diff.

#include <nlohmann/json.hpp>
#include <string>
#include <utility>

namespace world_gen {

using Json = nlohmann::ordered_json;

struct V3 {
  double x = 0, y = 0, z = 0;
};

struct Rgb {
  double r = 1, g = 1, b = 1, a = 1;
};

Rgb mix(Rgb a, Rgb b, double t);
Rgb shade(Rgb c, double factor);

// Three decimals are plenty for placing things in metres and degrees.
double round3(double v);
// A number for the files: whole numbers without a decimal point.
Json number(double v);
Json vec(V3 v);
Json vec2(double x, double y);
std::string hex(Rgb c);

// An object; default transform parts are left out of the file.
Json node(const std::string& name, V3 position = {}, V3 rotation = {}, V3 scale = {1, 1, 1});
Json& addComponent(Json& object, Json component);
Json& addChild(Json& parent, Json child);

struct Look {
  std::string shape = "box";
  Rgb color;
  std::string texture;
  double tileU = 1, tileV = 1;  // texture repeats; 1 x 1 needs no tiling component
  bool unlit = false;
  bool transparent = false;
  double offsetU = 0, offsetV = 0;  // where the texture starts, in repeats

  Look() = default;
  Look(std::string shape_, Rgb color_, std::string texture_ = "", double tileU_ = 1, double tileV_ = 1,
       bool unlit_ = false, bool transparent_ = false)
      : shape(std::move(shape_)),
        color(color_),
        texture(std::move(texture_)),
        tileU(tileU_),
        tileV(tileV_),
        unlit(unlit_),
        transparent(transparent_) {}
};

Json meshRenderer(const Look& look);
Json boxCollider(V3 center = {}, V3 size = {1, 1, 1}, bool trigger = false);
// A drawn shape: a node scaled to `size` with a renderer (and, when asked, a collider the size
// of the shape).
Json shape(const std::string& name, V3 position, V3 size, const Look& look, bool solid = false, V3 rotation = {});

// The file text: an object per line, components inline.
std::string formatObject(const Json& object);

}  // namespace world_gen

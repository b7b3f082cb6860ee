/*
 * Turns numbers, colours and looks into JSON objects, and finished objects into prefab text. A
 * caller makes an object with node or shape, hangs parts on it with addComponent and addChild, and
 * passes the root to formatObject. Parts are handed over by value, so later changes must go
 * through the returned reference. Coordinates pass through number, which gives them all the same
 * rounding. Many default values are left out, so whatever loads the text must assume the same
 * defaults.
 */
#include "scene_json.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

namespace world_gen {

Rgb mix(Rgb a, Rgb b, double t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

// Alpha is kept, and a factor above 1 can push a channel past 1; hex clamps it when the colour is
// written.
Rgb shade(Rgb c, double factor) { return {c.r * factor, c.g * factor, c.b * factor, c.a}; }

double round3(double v) {
  const double r = std::round(v * 1000) / 1000;
  return r == 0 ? 0 : r;  // no "-0" in the files
}

Json number(double v) {
  const double r = round3(v);
  // An integer is dumped as 3 where a double gives 3.0: 2.9996 rounds to 3 and is stored whole,
  // while 2.5 stays a double. The bound keeps the cast well within int64_t.
  if (r == std::floor(r) && std::abs(r) < 1e9) return static_cast<int64_t>(r);
  return r;
}

Json vec(V3 v) { return Json::array({number(v.x), number(v.y), number(v.z)}); }
Json vec2(double x, double y) { return Json::array({number(x), number(y)}); }

std::string hex(Rgb c) {
  auto byte = [](double v) {
    // Clamping keeps each channel to two digits: 1.2 gives FF, and 0.5 gives 127.5, which rounds
    // to 128, or 80.
    const double clamped = v < 0 ? 0 : (v > 1 ? 1 : v);
    return static_cast<unsigned>(std::lround(clamped * 255));
  };
  char buf[16];
  std::snprintf(buf, sizeof buf, "#%02X%02X%02X%02X", byte(c.r), byte(c.g), byte(c.b), byte(c.a));
  return buf;
}

Json node(const std::string& name, V3 position, V3 rotation, V3 scale) {
  Json o = {{"name", name}};
  // The tests use unrounded values, so 0.0001 still writes a position of zeros.
  if (position.x != 0 || position.y != 0 || position.z != 0) o["position"] = vec(position);
  if (rotation.x != 0 || rotation.y != 0 || rotation.z != 0) o["rotation"] = vec(rotation);
  if (scale.x != 1 || scale.y != 1 || scale.z != 1) o["scale"] = vec(scale);
  return o;
}

// The returned reference holds until the next component is added to this object, since growing the
// array may move its elements.
Json& addComponent(Json& object, Json component) {
  Json& list = object["components"];
  if (list.is_null()) list = Json::array();
  list.push_back(std::move(component));
  return list.back();
}

Json& addChild(Json& parent, Json child) {
  Json& list = parent["children"];
  if (list.is_null()) list = Json::array();
  list.push_back(std::move(child));
  return list.back();
}

Json meshRenderer(const Look& look) {
  Json c = {{"type", "MeshRenderer"}, {"mesh", look.shape}, {"color", hex(look.color)}};
  if (!look.texture.empty()) c["texture"] = look.texture;
  if (look.unlit) c["unlit"] = true;
  if (look.transparent) c["transparent"] = true;
  return c;
}

Json boxCollider(V3 center, V3 size, bool trigger) {
  Json c = {{"type", "BoxCollider"}};
  if (center.x != 0 || center.y != 0 || center.z != 0) c["center"] = vec(center);
  if (size.x != 1 || size.y != 1 || size.z != 1) c["size"] = vec(size);
  if (trigger) c["isTrigger"] = true;
  return c;
}

Json shape(const std::string& name, V3 position, V3 size, const Look& look, bool solid, V3 rotation) {
  Json o = node(name, position, rotation, size);
  addComponent(o, meshRenderer(look));
  // Compared after rounding, so that a difference too small for the file adds no component.
  const bool offset = round3(look.offsetU) != 0 || round3(look.offsetV) != 0;
  if (!look.texture.empty() && (round3(look.tileU) != 1 || round3(look.tileV) != 1 || offset)) {
    Json tiling = {{"type", "TextureTiling"}, {"scale", vec2(look.tileU, look.tileV)}};
    if (offset) tiling["offset"] = vec2(look.offsetU, look.offsetV);
    addComponent(o, tiling);
  }
  if (solid) addComponent(o, boxCollider());
  return o;
}

namespace {

// JSON on one line with a space after each separator, as the hand-written scene files have it.
void inlineDump(const Json& j, std::string& out) {
  if (j.is_object()) {
    out += '{';
    bool first = true;
    for (auto it = j.begin(); it != j.end(); ++it) {
      if (!first) out += ", ";
      first = false;
      out += Json(it.key()).dump();
      out += ": ";
      inlineDump(it.value(), out);
    }
    out += '}';
  } else if (j.is_array()) {
    out += '[';
    for (size_t i = 0; i < j.size(); ++i) {
      if (i) out += ", ";
      inlineDump(j[i], out);
    }
    out += ']';
  } else {
    out += j.dump();
  }
}

// Children are held back until the other keys are written, wherever they were inserted. Each
// starts a new line, one space deeper than its parent, and the last is followed directly by the
// closing brackets.
void formatInto(const Json& o, int depth, std::string& out) {
  out.append(static_cast<size_t>(depth), ' ');
  out += '{';
  bool first = true;
  for (auto it = o.begin(); it != o.end(); ++it) {
    if (it.key() == "children") continue;
    if (!first) out += ", ";
    first = false;
    out += Json(it.key()).dump();
    out += ": ";
    inlineDump(it.value(), out);
  }
  if (o.contains("children") && !o["children"].empty()) {
    if (!first) out += ", ";
    out += "\"children\": [\n";
    const Json& kids = o["children"];
    for (size_t i = 0; i < kids.size(); ++i) {
      formatInto(kids[i], depth + 1, out);
      out += i + 1 < kids.size() ? ",\n" : "]";
    }
  }
  out += '}';
}

}  // namespace

std::string formatObject(const Json& object) {
  std::string out;
  formatInto(object, 0, out);
  out += '\n';
  return out;
}

}  // namespace world_gen

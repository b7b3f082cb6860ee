#pragma once
// Shapes placed between two points: struts of a frame, pipes, poles.

#include "scene_json.h"

namespace world_gen {

// A box `thickness` square, stretched from `from` to `to`.
Json boxStrut(const std::string& name, V3 from, V3 to, double thickness, const Look& look);
// A cylinder of `diameter` from `from` to `to`.
Json pipe(const std::string& name, V3 from, V3 to, double diameter, const Look& look);
// An instance of another prefab.
Json prefab(const std::string& prefabName, const std::string& name, V3 position = {}, V3 rotation = {});

}  // namespace world_gen

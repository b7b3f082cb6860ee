#pragma once
// Reads scene files and prefab files into objects, and copies object hierarchies.
//
// A scene file (assets/scenes/NAME.json) holds {"objects": [OBJECT, ...]}; a prefab file
// (assets/prefabs/NAME.json) holds one OBJECT. An OBJECT is
//   {"name": "Bike", "tag": "Player", "active": true, "template": false, "static": false,
//    "position": [x, y, z], "rotation": [x, y, z] (Euler degrees), "scale": [x, y, z],
//    "components": [{"type": "BikeController", "enabled": true, "EngineTorque": 80, ...}],
//    "children": [OBJECT, ...]}
// or an instance of a prefab: {"prefab": "NAME", "name": ..., transform and activity as above,
//    "set": {"TYPE.FIELD": VALUE, "CHILD/PATH:TYPE.FIELD": VALUE}}.
// A template object stays switched off and is never created; copies of it come out active.
// "static": true promises that nothing moves, switches or restyles the object or anything below
// it (an object without the member takes its parent's flag, and "static": false opts out): the
// renderer may merge such objects into batches.
//
// References are object paths: in a scene file from the scene's root ("Canvas/Menu/Exit"), in a
// prefab file from the prefab's root ("." is the root itself, "Wheels/Front"); a path starting
// with "/" always names an object from the scene's root. A component reference names the object
// and the field's type picks the component on it.
//
// Nothing half-loads: any fault stops the load with one message naming the file, the object
// path, the component and field, and the reason. Files are read with the engine's JSON reader
// (json_text.h), comments allowed.

#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

namespace engine {

class Engine;
class Object;
class Scene;

class SceneLoader {
 public:
  explicit SceneLoader(Engine& engine) : engine_(engine) {}

  // The objects of the file as a new scene, instantiated but not created; nullptr and `error`
  // on any fault.
  std::unique_ptr<Scene> loadScene(const std::filesystem::path& file, const std::string& name, int buildIndex,
                                   std::string& error);
  // Adds the objects of a scene document to `scene` (tests build scenes from JSON text).
  bool addObjects(const nlohmann::json& doc, const std::string& sourceName, Scene& scene, std::string& error);
  // Copies `original` with its components and children into `scene` (not yet activated).
  Object* cloneHierarchy(Object& original, Scene& scene, std::string& error);

 private:
  Engine& engine_;
};

}  // namespace engine

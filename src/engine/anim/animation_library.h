#pragma once
// Controller and clip files named by scenes and prefabs ("garage_camera.json" under assets/anim),
// read once and shared. A bad file is an error naming the file and the place in it; the scene
// that names it does not load.

#include <memory>
#include <string>
#include <unordered_map>

#include "engine/anim/animation_clip.h"
#include "engine/anim/animation_controller_data.h"
#include "engine/core/engine.h"
#include "engine/core/field_codecs.h"

namespace engine {

class AnimationLibrary : public System {
 public:
  explicit AnimationLibrary(Engine& engine) : engine_(engine) {}
  // The controller at assets/anim/<name>, or nullptr and `error`.
  std::shared_ptr<const AnimationControllerData> controller(const std::string& name, std::string& error);
  // The clip at assets/anim/<name>, or nullptr and `error`.
  std::shared_ptr<const AnimationClip> clip(const std::string& name, std::string& error);

 private:
  bool locate(const std::string& name, std::filesystem::path& file, std::string& error) const;

  Engine& engine_;
  std::unordered_map<std::string, std::shared_ptr<const AnimationControllerData>> controllers_;
  std::unordered_map<std::string, std::shared_ptr<const AnimationClip>> clips_;
};

// The animation library of an engine; made on first use if the app added none.
AnimationLibrary& animationLibrary(Engine& engine);

template <>
struct FieldCodec<std::shared_ptr<const AnimationControllerData>> {
  using Ptr = std::shared_ptr<const AnimationControllerData>;
  static const char* kind() { return "controller file"; }
  static void read(Ptr& c, const nlohmann::json& j, FieldContext& ctx) {
    if (j.is_null()) {
      c = nullptr;
      return;
    }
    if (!j.is_string()) throw FieldError("expected a controller file name");
    std::string error;
    c = animationLibrary(ctx.engine()).controller(j.get<std::string>(), error);
    if (!c) throw FieldError(error);
  }
  static std::string text(const Ptr& c) { return c ? c->name : "null"; }
  static void parse(Ptr&, std::string_view) { throw FieldError("controllers cannot be set from text"); }
  static bool equals(const Ptr& c, std::string_view s) { return text(c) == s; }
  static void copy(const Ptr& from, Ptr& to, const CloneRemap&) { to = from; }
  static Object* target(const Ptr&) { return nullptr; }
};

}  // namespace engine

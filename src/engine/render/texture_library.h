#pragma once
// Textures named by scene files ("ui/button.png" under assets/textures), loaded once and shared.
// Headless runs check that each file exists but decode nothing.

#include <memory>
#include <string>
#include <unordered_map>

#include "engine/core/engine.h"
#include "engine/core/field_codecs.h"
#include "engine/render/texture.h"

namespace engine {

class TextureLibrary : public System {
 public:
  explicit TextureLibrary(Engine& engine, bool decode) : engine_(engine), decode_(decode) {}
  // The texture at assets/textures/<name>, or nullptr and `error`.
  std::shared_ptr<Texture> get(const std::string& name, std::string& error);
  bool decodes() const { return decode_; }

 private:
  Engine& engine_;
  bool decode_;
  std::unordered_map<std::string, std::shared_ptr<Texture>> cache_;
};

// The texture library of an engine; made on first use (decoding nothing) if the app set none.
TextureLibrary& textureLibrary(Engine& engine);

template <>
struct FieldCodec<std::shared_ptr<Texture>> {
  static const char* kind() { return "texture"; }
  static void read(std::shared_ptr<Texture>& t, const nlohmann::json& j, FieldContext& ctx) {
    if (j.is_null()) {
      t = nullptr;
      return;
    }
    if (!j.is_string()) throw FieldError("expected a texture file name");
    std::string error;
    t = textureLibrary(ctx.engine()).get(j.get<std::string>(), error);
    if (!t) throw FieldError(error);
  }
  // A texture made in code (a placeholder) has no name; its size tells it apart.
  static std::string text(const std::shared_ptr<Texture>& t) {
    if (!t) return "null";
    if (!t->name().empty()) return t->name();
    return "unnamed " + std::to_string(t->width()) + "x" + std::to_string(t->height()) + " texture";
  }
  static void parse(std::shared_ptr<Texture>&, std::string_view) {
    throw FieldError("textures cannot be set from text");
  }
  static bool equals(const std::shared_ptr<Texture>& t, std::string_view s) { return text(t) == s; }
  static void copy(const std::shared_ptr<Texture>& from, std::shared_ptr<Texture>& to, const CloneRemap&) { to = from; }
  static Object* target(const std::shared_ptr<Texture>&) { return nullptr; }
};

}  // namespace engine

/*
 * Finds textures by name, first in a cache and then on disk, so that users of one name share one
 * Texture. Without decoding, the file must still exist, but the result is an empty placeholder.
 */
#include "engine/render/texture_library.h"

#include <filesystem>

namespace engine {

namespace {
constexpr int kMaxAssetTextureSize = 4096;
}

std::shared_ptr<Texture> TextureLibrary::get(const std::string& name, std::string& error) {
  if (auto it = cache_.find(name); it != cache_.end()) return it->second;
  // Names come from scene files: keep them inside the textures folder.
  if (name.empty() || name.front() == '/' || name.find("..") != std::string::npos ||
      name.find('\\') != std::string::npos) {
    // Two dots are refused anywhere in the name, so "a..b.png" fails as "../a.png" does.
    error = "texture name \"" + name + "\" must be a relative path inside assets/textures";
    return nullptr;
  }
  const std::filesystem::path file = engine_.assetDir() / "textures" / name;
  if (!std::filesystem::is_regular_file(file)) {
    error = "no texture file textures/" + name;
    return nullptr;
  }
  std::shared_ptr<Texture> tex;
  if (decode_) {
    tex = Texture::load(file.string(), kMaxAssetTextureSize, error);
    if (!tex) return nullptr;
  } else {
    tex = std::make_shared<Texture>();
  }
  // Replaces the path set by load(), so that the field codec prints and compares the name used in
  // scene files.
  tex->setName(name);
  // Only successes are kept; a name that failed is looked up on disk again next time.
  cache_[name] = tex;
  return tex;
}

// An app that wants pixels has to add its own library before the first call, or the textures
// handed out until then are empty.
TextureLibrary& textureLibrary(Engine& engine) {
  if (auto* lib = engine.system<TextureLibrary>()) return *lib;
  return engine.addSystem(std::make_unique<TextureLibrary>(engine, false));
}

}  // namespace engine

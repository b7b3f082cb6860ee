/*
 * Holds RGBA pixels and fills them from encoded images. load() reads a file and passes its bytes
 * to decode(), which checks the header before it decodes. Failure gives nullptr and a message in
 * `error`; on success `error` is left as it was, so the pointer is what to test.
 */
#include "engine/render/texture.h"

#include <stb_image.h>

#include <limits>

#include "engine/core/text.h"

namespace engine {

// The sizes are not compared with the data: the caller must pass width x height x 4 bytes.
Texture::Texture(int width, int height, std::vector<uint8_t> rgba)
    : width_(width), height_(height), pixels_(std::move(rgba)) {}

void Texture::setPixels(int width, int height, std::vector<uint8_t> rgba) {
  width_ = width;
  height_ = height;
  pixels_ = std::move(rgba);
  // Without this step the renderer would have no sign that its uploaded copy is out of date.
  ++version_;
}

std::shared_ptr<Texture> Texture::decode(const uint8_t* data, size_t size, int maxDimension, std::string& error) {
  if (size == 0) {
    error = "no image data";
    return nullptr;
  }
  // The decoder takes the length as an int, so a larger size would not survive the casts below.
  if (size > static_cast<size_t>(std::numeric_limits<int>::max())) {
    error = "image data too large";
    return nullptr;
  }
  int w = 0, h = 0, comp = 0;
  // Read the header first so that a huge image is refused before any pixels are allocated.
  if (!stbi_info_from_memory(data, static_cast<int>(size), &w, &h, &comp)) {
    error = std::string("not an image: ") + (stbi_failure_reason() ? stbi_failure_reason() : "unknown format");
    return nullptr;
  }
  if (w <= 0 || h <= 0 || w > maxDimension || h > maxDimension) {
    error = "image is " + std::to_string(w) + " x " + std::to_string(h) + " pixels; at most " +
            std::to_string(maxDimension) + " x " + std::to_string(maxDimension) + " are accepted";
    return nullptr;
  }
  // The last argument asks for 4 channels whatever the file has, which is why the copy below
  // counts 4 bytes a pixel and not `comp`. 2 x 3 pixels make 24 bytes.
  stbi_uc* px = stbi_load_from_memory(data, static_cast<int>(size), &w, &h, &comp, 4);
  if (!px) {
    error =
        std::string("image could not be decoded: ") + (stbi_failure_reason() ? stbi_failure_reason() : "corrupt data");
    return nullptr;
  }
  std::vector<uint8_t> rgba(px, px + static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
  stbi_image_free(px);
  return std::make_shared<Texture>(w, h, std::move(rgba));
}

std::shared_ptr<Texture> Texture::load(const std::string& path, int maxDimension, std::string& error) {
  const std::optional<std::string> bytes = readFile(path);
  if (!bytes) {
    error = "cannot read " + path;
    return nullptr;
  }
  auto t = decode(reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size(), maxDimension, error);
  // The path serves as the name until a caller sets another, as TextureLibrary::get() does.
  if (t) t->setName(path);
  return t;
}

}  // namespace engine

#pragma once
// A 2D texture: RGBA8 pixels in memory, uploaded by the renderer when it first draws them.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class Texture {
 public:
  // An empty 0 x 0 texture (a placeholder).
  Texture() = default;
  Texture(int width, int height, std::vector<uint8_t> rgba);

  int width() const { return width_; }
  int height() const { return height_; }
  bool empty() const { return width_ == 0 || height_ == 0; }
  // Rows from the top, 4 bytes a pixel.
  const std::vector<uint8_t>& pixels() const { return pixels_; }
  void setPixels(int width, int height, std::vector<uint8_t> rgba);
  // Grows whenever the pixels change, so the renderer knows to upload again.
  uint64_t version() const { return version_; }

  const std::string& name() const { return name_; }
  void setName(std::string n) { name_ = std::move(n); }

  // The renderer's handle for this texture (0 until uploaded); owned by the renderer.
  uint32_t gpuHandle = 0;
  uint64_t gpuVersion = 0;

  // Decodes PNG, JPEG, BMP, GIF or TGA bytes of the game's own assets. Images wider or taller than
  // `maxDimension` are refused before their pixels are decoded. nullptr and `error` when the bytes
  // are no image. The decoder is not built for hostile input: bytes from outside go through
  // decodeUntrustedImage (engine/image/untrusted_image.h).
  static std::shared_ptr<Texture> decode(const uint8_t* data, size_t size, int maxDimension, std::string& error);
  static std::shared_ptr<Texture> decode(const std::vector<uint8_t>& bytes, int maxDimension, std::string& error) {
    return decode(bytes.data(), bytes.size(), maxDimension, error);
  }
  static std::shared_ptr<Texture> load(const std::string& path, int maxDimension, std::string& error);

 private:
  int width_ = 0;
  int height_ = 0;
  std::vector<uint8_t> pixels_;
  uint64_t version_ = 1;
  std::string name_;
};

}  // namespace engine

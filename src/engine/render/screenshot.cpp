/*
 * Reads the drawn frame back from OpenGL, turns it into RGB rows from the top and writes those as
 * a PNG. What readFrame() leaves in `rgb` is what writePng() expects, given the same width and
 * height. An empty size yields an empty picture, which writePng() refuses with a message.
 */
#include "engine/render/screenshot.h"

#include <stb_image_write.h>

#include <cerrno>
#include <cstring>

#include "engine/render/gl_api.h"

namespace engine {

// `rgb` is resized before `rgba` is read, so `rgba` must not point into it.
void bottomUpRgbaToTopDownRgb(const uint8_t* rgba, int width, int height, std::vector<uint8_t>& rgb) {
  const auto w = static_cast<size_t>(width), h = static_cast<size_t>(height);
  rgb.resize(w * h * 3);
  for (size_t y = 0; y < h; ++y) {
    // With 3 rows, output row 0 comes from source row 2 and output row 2 from source row 0.
    const uint8_t* src = rgba + (h - 1 - y) * w * 4;
    uint8_t* dst = rgb.data() + y * w * 3;
    for (size_t x = 0; x < w; ++x) {
      dst[x * 3] = src[x * 4];
      dst[x * 3 + 1] = src[x * 4 + 1];
      dst[x * 3 + 2] = src[x * 4 + 2];
    }
  }
}

void readFrame(int width, int height, std::vector<uint8_t>& rgb) {
  if (width <= 0 || height <= 0) {
    rgb.clear();
    return;
  }
  std::vector<uint8_t> rgba(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
  gl::PixelStorei(GL_PACK_ALIGNMENT, 4);
  // This reads whichever framebuffer is bound for reading, so a ScaledTarget in use has to end
  // first.
  gl::ReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  bottomUpRgbaToTopDownRgb(rgba.data(), width, height, rgb);
}

bool writePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgb, std::string& error) {
  if (width <= 0 || height <= 0 || rgb.size() < static_cast<size_t>(width) * static_cast<size_t>(height) * 3) {
    error = "no picture to write to " + path;
    return false;
  }
  // Cleared so that the message cannot report an error left by an earlier call.
  errno = 0;
  if (!stbi_write_png(path.c_str(), width, height, 3, rgb.data(), width * 3)) {
    error = "cannot write the picture " + path + (errno ? std::string(" (") + std::strerror(errno) + ")" : "");
    return false;
  }
  return true;
}

}  // namespace engine

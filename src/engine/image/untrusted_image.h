#pragma once
// Decoding of image bytes that came from outside the game (downloads and the files cached from
// them). Only PNG (libpng) and JPEG (libjpeg-turbo) are accepted: both libraries are built to
// survive hostile input, which the single-file decoder used for the game's own assets is not.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace engine {

struct DecodedImage {
  int width = 0;
  int height = 0;
  // Rows from the top, 4 bytes (R, G, B, A) a pixel.
  std::vector<uint8_t> rgba;
};

// Decodes PNG or JPEG bytes to RGBA8. An image wider or taller than `maxDimension` is refused from
// its header, before any pixel memory is allocated. Anything else (other formats, damaged or
// truncated data) gives std::nullopt and a sentence in `error`; no input makes it abort or exit.
std::optional<DecodedImage> decodeUntrustedImage(const uint8_t* data, size_t size, int maxDimension,
                                                 std::string& error);

}  // namespace engine

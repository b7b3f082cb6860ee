// Fuzz target: a downloaded image (a house-ad banner) through the texture decoder, within the
// dimension limit downloads of images have.

#include <string>

#include "engine/net/downloader.h"
#include "engine/render/texture.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const int maxDimension = engine::DownloadLimits::image().maxImageDimension;
  std::string error;
  const auto texture = engine::Texture::decode(data, size, maxDimension, error);
  if (!texture) {
    fuzzing::check(!error.empty(), "an image was refused without a reason");
    return 0;
  }
  const int w = texture->width(), h = texture->height();
  fuzzing::check(w >= 1 && h >= 1 && w <= maxDimension && h <= maxDimension, "a decoded image breaks the limit");
  fuzzing::check(texture->pixels().size() == static_cast<size_t>(w) * static_cast<size_t>(h) * 4,
                 "a decoded image holds the wrong number of bytes");
  return 0;
}

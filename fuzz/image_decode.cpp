// Fuzz target: a downloaded image (a house-ad banner, or one read back from the cache) through the
// decoder for untrusted images, within the dimension limit downloads of images have.

#include <string>

#include "engine/image/untrusted_image.h"
#include "engine/net/downloader.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const int maxDimension = engine::DownloadLimits::image().maxImageDimension;
  std::string error;
  const auto image = engine::decodeUntrustedImage(data, size, maxDimension, error);
  if (!image) {
    fuzzing::check(!error.empty(), "an image was refused without a reason");
    return 0;
  }
  const int w = image->width, h = image->height;
  fuzzing::check(w >= 1 && h >= 1 && w <= maxDimension && h <= maxDimension, "a decoded image breaks the limit");
  fuzzing::check(image->rgba.size() == static_cast<size_t>(w) * static_cast<size_t>(h) * 4,
                 "a decoded image holds the wrong number of bytes");
  return 0;
}

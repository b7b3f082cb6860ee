/*
 * Recognises an image by its leading bytes and hands PNG and JPEG data to their own readers,
 * passing on the size limit and the error string. Whatever matches neither is refused here, and
 * the message names the format when the bytes give it away. dimensionRefusal gives the verdict on
 * a size as text, where an empty string means accepted.
 */
#include "engine/image/untrusted_image.h"

#include <cstring>
#include <new>
#include <string_view>

#include "engine/image/image_readers.h"

namespace engine {

namespace {

bool startsWith(const uint8_t* data, size_t size, std::string_view magic) {
  // The size test comes first, so memcmp does not read past the end of short data.
  return size >= magic.size() && std::memcmp(data, magic.data(), magic.size()) == 0;
}

// Names a few formats that turn up where a banner is expected, so that the refusal says what came.
const char* otherFormatName(const uint8_t* data, size_t size) {
  if (startsWith(data, size, "GIF87a") || startsWith(data, size, "GIF89a")) return "GIF";
  if (startsWith(data, size, "BM")) return "BMP";
  // RIFF also wraps other kinds of content, so bytes 8 to 11 decide; the size test keeps that read
  // in bounds.
  if (size >= 12 && startsWith(data, size, "RIFF") && std::memcmp(data + 8, "WEBP", 4) == 0) return "WebP";
  if (size >= 2 && data[0] == 'P' && data[1] >= '1' && data[1] <= '7') return "PNM (PPM, PGM or PBM)";
  if (startsWith(data, size, "II*") || startsWith(data, size, "MM\0*")) return "TIFF";
  return nullptr;
}

}  // namespace

namespace image_readers {

// A limit of zero or less refuses every size. With 4096, 4096 x 10 passes, while 4097 x 10 and 0 x
// 10 are refused.
std::string dimensionRefusal(uint64_t width, uint64_t height, int maxDimension) {
  const uint64_t limit = maxDimension > 0 ? static_cast<uint64_t>(maxDimension) : 0;
  if (width > 0 && height > 0 && width <= limit && height <= limit) return {};
  return "image is " + std::to_string(width) + " x " + std::to_string(height) + " pixels; at most " +
         std::to_string(limit) + " x " + std::to_string(limit) + " are accepted";
}

}  // namespace image_readers

std::optional<DecodedImage> decodeUntrustedImage(const uint8_t* data, size_t size, int maxDimension,
                                                 std::string& error) {
  if (data == nullptr || size == 0) {
    error = "no image data";
    return std::nullopt;
  }
  // Running out of memory in a reader becomes an ordinary refusal instead of an exception for the
  // caller.
  try {
    if (startsWith(data, size, "\x89PNG\r\n\x1a\n")) return image_readers::readPng(data, size, maxDimension, error);
    if (startsWith(data, size, "\xff\xd8\xff")) return image_readers::readJpeg(data, size, maxDimension, error);
  } catch (const std::bad_alloc&) {
    error = "not enough memory to decode the image";
    return std::nullopt;
  }
  const char* other = otherFormatName(data, size);
  error = other ? std::string("only PNG and JPEG images are accepted, not ") + other
                : "not a PNG or JPEG image (only those are accepted)";
  return std::nullopt;
}

}  // namespace engine

#pragma once
// The two decoders behind decodeUntrustedImage; each is given bytes whose signature it owns.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "engine/image/untrusted_image.h"

namespace engine::image_readers {

std::optional<DecodedImage> readPng(const uint8_t* data, size_t size, int maxDimension, std::string& error);
std::optional<DecodedImage> readJpeg(const uint8_t* data, size_t size, int maxDimension, std::string& error);

// The refusal text for an image of the given size, or an empty text when it is within the limit.
std::string dimensionRefusal(uint64_t width, uint64_t height, int maxDimension);

}  // namespace engine::image_readers

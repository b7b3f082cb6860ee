// PNG through libpng. libpng reports errors by longjmp, so the functions that call into it hold
// only plain data, and everything with a destructor lives in readPng, which no jump leaves.

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <limits>

#include "engine/image/image_readers.h"

namespace engine::image_readers {

namespace {

// Bounds what one ancillary chunk (an ICC profile, a compressed text) may inflate to, and how many
// such chunks are looked at; banners need neither, and both cost memory and time.
constexpr png_alloc_size_t kMaxChunkBytes = png_alloc_size_t{2} * 1024 * 1024;
constexpr png_uint_32 kMaxAncillaryChunks = 64;

struct PngSource {
  const uint8_t* data;
  size_t size;
  size_t offset;
  char message[256];
};

[[noreturn]] void onPngError(png_structp png, png_const_charp message) {
  auto* source = static_cast<PngSource*>(png_get_error_ptr(png));
  std::snprintf(source->message, sizeof source->message, "%s", message ? message : "unknown error");
  png_longjmp(png, 1);
}

// Warnings are about ancillary chunks libpng has already skipped; the pixels are unaffected.
void onPngWarning(png_structp, png_const_charp) {}

void readPngBytes(png_structp png, png_bytep out, size_t count) {
  auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
  if (count > source->size - source->offset) png_error(png, "the data ends early (truncated file)");
  std::memcpy(out, source->data + source->offset, count);
  source->offset += count;
}

struct PngHandles {
  png_structp png = nullptr;
  png_infop info = nullptr;
  PngHandles() = default;
  PngHandles(const PngHandles&) = delete;
  PngHandles& operator=(const PngHandles&) = delete;
  ~PngHandles() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }
};

struct PngLayout {
  png_uint_32 width;
  png_uint_32 height;
  size_t rowBytes;
};

// Reads the chunks before the pixels and sets up the conversion of every colour type to RGBA8.
bool readPngHeader(png_structp png, png_infop info, PngLayout* layout) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_info(png, info);
  png_set_expand(png);  // palette to RGB, gray under 8 bits to 8, a tRNS chunk to alpha
  png_set_scale_16(png);
  png_set_gray_to_rgb(png);
  png_set_add_alpha(png, 0xff, PNG_FILLER_AFTER);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  if (png_get_bit_depth(png, info) != 8 || png_get_channels(png, info) != 4)
    png_error(png, "its pixels do not convert to RGBA");
  layout->width = png_get_image_width(png, info);
  layout->height = png_get_image_height(png, info);
  layout->rowBytes = png_get_rowbytes(png, info);
  return true;
}

bool readPngRows(png_structp png, png_bytepp rows) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_image(png, rows);
  return true;
}

uint32_t bigEndian32(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

}  // namespace

std::optional<DecodedImage> readPng(const uint8_t* data, size_t size, int maxDimension, std::string& error) {
  // The header chunk comes first in every valid file; an oversized image is refused from it
  // before libpng sees a byte.
  if (size >= 24 && std::memcmp(data + 12, "IHDR", 4) == 0) {
    error = dimensionRefusal(bigEndian32(data + 16), bigEndian32(data + 20), maxDimension);
    if (!error.empty()) return std::nullopt;
  }
  PngSource source{data, size, 0, {}};
  PngHandles handles;
  handles.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &source, onPngError, onPngWarning);
  if (handles.png) handles.info = png_create_info_struct(handles.png);
  if (!handles.info) {
    error = "the PNG decoder could not start";
    return std::nullopt;
  }
  png_set_read_fn(handles.png, &source, readPngBytes);
  const auto limit = static_cast<png_uint_32>(std::clamp(maxDimension, 1, std::numeric_limits<int>::max()));
  png_set_user_limits(handles.png, limit, limit);
  png_set_chunk_cache_max(handles.png, kMaxAncillaryChunks);
  png_set_chunk_malloc_max(handles.png, kMaxChunkBytes);

  PngLayout layout{};
  if (!readPngHeader(handles.png, handles.info, &layout)) {
    error = std::string("PNG image could not be decoded: ") + source.message;
    return std::nullopt;
  }
  error = dimensionRefusal(layout.width, layout.height, maxDimension);
  if (!error.empty()) return std::nullopt;
  const size_t stride = static_cast<size_t>(layout.width) * 4;
  if (layout.rowBytes != stride) {
    error = "PNG image could not be decoded: unexpected row size";
    return std::nullopt;
  }

  DecodedImage image;
  image.width = static_cast<int>(layout.width);
  image.height = static_cast<int>(layout.height);
  image.rgba.resize(stride * layout.height);
  std::vector<png_bytep> rows(layout.height);
  for (png_uint_32 y = 0; y < layout.height; ++y) rows[y] = image.rgba.data() + stride * y;
  if (!readPngRows(handles.png, rows.data())) {
    error = std::string("PNG image could not be decoded: ") + source.message;
    return std::nullopt;
  }
  error.clear();
  return image;
}

}  // namespace engine::image_readers

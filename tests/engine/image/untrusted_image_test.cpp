// The decoder for images from outside the game, against images written here by libpng, libjpeg
// and stb, damaged copies of them, and inputs that broke the previous decoder.

#include "engine/image/untrusted_image.h"

// clang-format off
#include <cstddef>
#include <cstdio>  // jpeglib.h needs size_t and FILE declared before it
#include <jpeglib.h>
// clang-format on
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <png.h>
#include <stb_image_write.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

using engine::DecodedImage;
using engine::decodeUntrustedImage;
using testing::HasSubstr;
using Bytes = std::vector<uint8_t>;

constexpr int kLimit = 4096;

std::optional<DecodedImage> decode(const Bytes& bytes, std::string& error, int limit = kLimit) {
  return decodeUntrustedImage(bytes.data(), bytes.size(), limit, error);
}

Bytes fixture(const std::string& name) {
  std::ifstream in(std::string(TT_TEST_FIXTURES) + "/images/" + name, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), {});
}

// The colour every test image has at (x, y); alpha varies so a lost channel shows.
struct Rgba {
  uint8_t r, g, b, a;
};
Rgba colourAt(int x, int y) {
  return {static_cast<uint8_t>(x * 40), static_cast<uint8_t>(y * 60), 200, static_cast<uint8_t>(255 - x * 30)};
}

struct PngSpec {
  int width = 6, height = 4;
  int colourType = PNG_COLOR_TYPE_RGB_ALPHA;
  int bitDepth = 8;
  bool interlaced = false;
};

// Writes a PNG of `spec` whose samples follow colourAt (gray uses the red value; palette images
// use a four-colour palette indexed by x % 4, colour 3 transparent).
Bytes writePng(const PngSpec& spec) {
  Bytes out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_set_write_fn(
      png, &out,
      [](png_structp p, png_bytep data, size_t n) {
        auto* o = static_cast<Bytes*>(png_get_io_ptr(p));
        o->insert(o->end(), data, data + n);
      },
      nullptr);
  png_set_IHDR(png, info, static_cast<png_uint_32>(spec.width), static_cast<png_uint_32>(spec.height), spec.bitDepth,
               spec.colourType, spec.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (spec.colourType == PNG_COLOR_TYPE_PALETTE) {
    png_color palette[4];
    png_byte alpha[4] = {255, 255, 255, 0};
    for (int i = 0; i < 4; ++i) {
      const Rgba c = colourAt(i, 0);
      palette[i] = {c.r, c.g, c.b};
    }
    png_set_PLTE(png, info, palette, 4);
    png_set_tRNS(png, info, alpha, 4, nullptr);
  }
  png_write_info(png, info);
  const int channels = png_get_channels(png, info);
  const int bytesPerSample = spec.bitDepth == 16 ? 2 : 1;
  std::vector<Bytes> rows(static_cast<size_t>(spec.height),
                          Bytes(png_get_rowbytes(png, info) + static_cast<size_t>(channels * bytesPerSample)));
  for (int y = 0; y < spec.height; ++y) {
    Bytes& row = rows[static_cast<size_t>(y)];
    for (int x = 0; x < spec.width; ++x) {
      const Rgba c = colourAt(x, y);
      std::vector<int> samples;
      switch (spec.colourType) {
        case PNG_COLOR_TYPE_RGB:
          samples = {c.r, c.g, c.b};
          break;
        case PNG_COLOR_TYPE_RGB_ALPHA:
          samples = {c.r, c.g, c.b, c.a};
          break;
        case PNG_COLOR_TYPE_GRAY:
          samples = {spec.bitDepth == 1 ? (x % 2) : c.r};
          break;
        case PNG_COLOR_TYPE_GRAY_ALPHA:
          samples = {c.r, c.a};
          break;
        case PNG_COLOR_TYPE_PALETTE:
          samples = {x % 4};
          break;
      }
      for (size_t s = 0; s < samples.size(); ++s) {
        const size_t index = static_cast<size_t>(x) * samples.size() + s;
        if (spec.bitDepth == 16) {
          const int v = samples[s] * 257;  // 8-bit v as 16 bits scales back to exactly v
          row[index * 2] = static_cast<uint8_t>(v >> 8);
          row[index * 2 + 1] = static_cast<uint8_t>(v & 0xff);
        } else if (spec.bitDepth == 1) {
          if (samples[s]) row[index / 8] |= static_cast<uint8_t>(0x80 >> (index % 8));
        } else {
          row[index] = static_cast<uint8_t>(samples[s]);
        }
      }
    }
  }
  std::vector<png_bytep> rowPointers;
  for (auto& r : rows) rowPointers.push_back(r.data());
  png_write_image(png, rowPointers.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

// The RGBA a PNG of `spec` must decode to at (x, y).
Rgba expectedPngPixel(const PngSpec& spec, int x, int y) {
  const Rgba c = colourAt(x, y);
  switch (spec.colourType) {
    case PNG_COLOR_TYPE_RGB:
      return {c.r, c.g, c.b, 255};
    case PNG_COLOR_TYPE_GRAY:
      if (spec.bitDepth == 1) return x % 2 ? Rgba{255, 255, 255, 255} : Rgba{0, 0, 0, 255};
      return {c.r, c.r, c.r, 255};
    case PNG_COLOR_TYPE_GRAY_ALPHA:
      return {c.r, c.r, c.r, c.a};
    case PNG_COLOR_TYPE_PALETTE: {
      const Rgba p = colourAt(x % 4, 0);
      return {p.r, p.g, p.b, static_cast<uint8_t>(x % 4 == 3 ? 0 : 255)};
    }
    default:
      return c;
  }
}

struct JpegSpec {
  int width = 16, height = 16;
  J_COLOR_SPACE colourSpace = JCS_RGB;  // what the encoder is given: JCS_RGB, JCS_GRAYSCALE or JCS_CMYK
  bool progressive = false;
  std::vector<jpeg_scan_info> scans;  // a scan script of its own, when not empty
};

Bytes writeJpeg(const JpegSpec& spec) {
  jpeg_compress_struct c{};
  jpeg_error_mgr errors{};
  c.err = jpeg_std_error(&errors);
  jpeg_create_compress(&c);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &buffer, &size);
  c.image_width = static_cast<JDIMENSION>(spec.width);
  c.image_height = static_cast<JDIMENSION>(spec.height);
  c.input_components = spec.colourSpace == JCS_GRAYSCALE ? 1 : spec.colourSpace == JCS_CMYK ? 4 : 3;
  c.in_color_space = spec.colourSpace;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 95, TRUE);
  if (spec.progressive) jpeg_simple_progression(&c);
  if (!spec.scans.empty()) {
    c.scan_info = spec.scans.data();
    c.num_scans = static_cast<int>(spec.scans.size());
  }
  jpeg_start_compress(&c, TRUE);
  Bytes row(static_cast<size_t>(spec.width * c.input_components));
  while (c.next_scanline < c.image_height) {
    const int y = static_cast<int>(c.next_scanline);
    for (int x = 0; x < spec.width; ++x) {
      const Rgba p = colourAt(x % 6, y % 4);
      const uint8_t samples[4] = {p.r, p.g, p.b, 0};
      for (int k = 0; k < c.input_components; ++k) row[static_cast<size_t>(x * c.input_components + k)] = samples[k];
    }
    JSAMPROW r = row.data();
    jpeg_write_scanlines(&c, &r, 1);
  }
  jpeg_finish_compress(&c);
  Bytes out(buffer, buffer + size);
  jpeg_destroy_compress(&c);
  std::free(buffer);
  return out;
}

Bytes stbWritten(const std::function<void(stbi_write_func*, void*)>& write) {
  Bytes out;
  write(
      [](void* ctx, void* data, int size) {
        auto* o = static_cast<Bytes*>(ctx);
        o->insert(o->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
      },
      &out);
  return out;
}

Bytes bigEndian(uint32_t v) {
  return {static_cast<uint8_t>(v >> 24), static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8),
          static_cast<uint8_t>(v)};
}

TEST(UntrustedImage, PngsOfEveryColourTypeAndDepthDecodeToTheirRgbaPixels) {
  const struct {
    const char* what;
    PngSpec spec;
  } cases[] = {
      {"RGB", {6, 4, PNG_COLOR_TYPE_RGB, 8, false}},
      {"RGBA", {6, 4, PNG_COLOR_TYPE_RGB_ALPHA, 8, false}},
      {"gray", {6, 4, PNG_COLOR_TYPE_GRAY, 8, false}},
      {"gray, 1 bit", {6, 4, PNG_COLOR_TYPE_GRAY, 1, false}},
      {"gray and alpha", {6, 4, PNG_COLOR_TYPE_GRAY_ALPHA, 8, false}},
      {"palette with transparency", {6, 4, PNG_COLOR_TYPE_PALETTE, 8, false}},
      {"RGB, 16 bits", {6, 4, PNG_COLOR_TYPE_RGB, 16, false}},
      {"RGBA, 16 bits", {6, 4, PNG_COLOR_TYPE_RGB_ALPHA, 16, false}},
      {"gray, 16 bits", {6, 4, PNG_COLOR_TYPE_GRAY, 16, false}},
      {"RGBA, interlaced", {6, 4, PNG_COLOR_TYPE_RGB_ALPHA, 8, true}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string error = "left over";
    const auto image = decode(writePng(c.spec), error);
    ASSERT_TRUE(image) << error;
    EXPECT_EQ(error, "");
    ASSERT_EQ(image->width, c.spec.width);
    ASSERT_EQ(image->height, c.spec.height);
    ASSERT_EQ(image->rgba.size(), static_cast<size_t>(c.spec.width * c.spec.height * 4));
    for (int y = 0; y < c.spec.height; ++y) {
      for (int x = 0; x < c.spec.width; ++x) {
        const uint8_t* p = &image->rgba[static_cast<size_t>((y * c.spec.width + x) * 4)];
        const Rgba e = expectedPngPixel(c.spec, x, y);
        ASSERT_EQ((std::vector<int>{p[0], p[1], p[2], p[3]}), (std::vector<int>{e.r, e.g, e.b, e.a}))
            << "at " << x << ", " << y;
      }
    }
  }
}

TEST(UntrustedImage, JpegsInRgbAndGrayBaselineAndProgressiveDecodeCloseToTheirPixels) {
  const struct {
    const char* what;
    JpegSpec spec;
  } cases[] = {
      {"colour, baseline", {24, 16, JCS_RGB, false, {}}},
      {"colour, progressive", {24, 16, JCS_RGB, true, {}}},
      {"gray, baseline", {24, 16, JCS_GRAYSCALE, false, {}}},
      {"gray, progressive", {24, 16, JCS_GRAYSCALE, true, {}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string error;
    const auto image = decode(writeJpeg(c.spec), error);
    ASSERT_TRUE(image) << error;
    ASSERT_EQ(image->width, c.spec.width);
    ASSERT_EQ(image->height, c.spec.height);
    ASSERT_EQ(image->rgba.size(), static_cast<size_t>(c.spec.width * c.spec.height * 4));
    // Lossy, with colour subsampling: a flat area's centre stays close, and alpha is opaque.
    const uint8_t* p = &image->rgba[static_cast<size_t>((9 * c.spec.width + 13) * 4)];
    const Rgba e = colourAt(13 % 6, 9 % 4);
    const bool gray = c.spec.colourSpace == JCS_GRAYSCALE;
    EXPECT_NEAR(p[0], e.r, 40);
    EXPECT_NEAR(p[1], gray ? e.r : e.g, 40);
    EXPECT_NEAR(p[2], gray ? e.r : e.b, 40);
    if (gray) {
      EXPECT_TRUE(p[0] == p[1] && p[1] == p[2]);
    }
    for (size_t i = 3; i < image->rgba.size(); i += 4) ASSERT_EQ(image->rgba[i], 255);
  }
}

TEST(UntrustedImage, InputsThatBrokeTheOldDecoderAreRefusedWithAReason) {
  const struct {
    const char* file;
    const char* reason;
  } cases[] = {
      // A Huffman table whose code counts add up to more than 256: an out-of-bounds write before.
      {"banner-dht.jpg", "JPEG image could not be decoded: Bogus Huffman table definition"},
      // A 16-bit PPM header with 2 bytes of pixels: an out-of-bounds read before.
      {"banner-16bit.ppm", "only PNG and JPEG images are accepted, not PNM (PPM, PGM or PBM)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const Bytes bytes = fixture(c.file);
    ASSERT_FALSE(bytes.empty());
    std::string error;
    EXPECT_FALSE(decode(bytes, error));
    EXPECT_EQ(error, c.reason);
  }
}

TEST(UntrustedImage, EveryTruncationIsRefusedOrDecodesWhole) {
  const struct {
    const char* what;
    Bytes bytes;
    const char* reason;
  } cases[] = {
      {"PNG", writePng({40, 30, PNG_COLOR_TYPE_RGB_ALPHA, 8, false}), "PNG image could not be decoded: "},
      {"interlaced PNG", writePng({40, 30, PNG_COLOR_TYPE_RGB, 16, true}), "PNG image could not be decoded: "},
      {"JPEG", writeJpeg({40, 30, JCS_RGB, false, {}}), "JPEG image could not be decoded: "},
      {"progressive JPEG", writeJpeg({40, 30, JCS_RGB, true, {}}), "JPEG image could not be decoded: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (size_t size = 1; size < c.bytes.size(); ++size) {
      const Bytes cut(c.bytes.begin(), c.bytes.begin() + static_cast<std::ptrdiff_t>(size));
      std::string error;
      const auto image = decode(cut, error);
      if (image) {
        // Only the end markers may be missing: every pixel must be there.
        ASSERT_GT(size, c.bytes.size() - 16) << "cut to " << size;
        ASSERT_EQ(image->rgba.size(), 40u * 30u * 4u);
      } else {
        ASSERT_FALSE(error.empty()) << "cut to " << size;
      }
    }
    std::string error;
    const Bytes half(c.bytes.begin(), c.bytes.begin() + static_cast<std::ptrdiff_t>(c.bytes.size() / 2));
    EXPECT_FALSE(decode(half, error));
    EXPECT_THAT(error, HasSubstr(c.reason));
  }
}

TEST(UntrustedImage, OversizedImagesAreRefusedFromTheirHeaderBeforeAnyPixel) {
  // A PNG signature and an IHDR of 5000 x 1 and nothing else: no pixel data, and a wrong CRC that
  // libpng would complain about first.
  Bytes pngHeader = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
  for (uint32_t v : {5000u, 1u}) {
    const Bytes b = bigEndian(v);
    pngHeader.insert(pngHeader.end(), b.begin(), b.end());
  }
  pngHeader.insert(pngHeader.end(), {8, 6, 0, 0, 0, 0, 0, 0, 0});
  // A JPEG whose frame header claims 8 x 60000 while its scan holds a single row of blocks.
  Bytes jpegHeader = writeJpeg({8, 8, JCS_GRAYSCALE, false, {}});
  for (size_t i = 2; i + 9 < jpegHeader.size(); ++i) {
    if (jpegHeader[i] == 0xff && jpegHeader[i + 1] == 0xc0) {
      jpegHeader[i + 5] = 60000 >> 8;
      jpegHeader[i + 6] = 60000 & 0xff;
      break;
    }
  }
  const struct {
    const char* what;
    Bytes bytes;
    int limit;
    const char* reason;
  } cases[] = {
      {"PNG header only", pngHeader, kLimit, "image is 5000 x 1 pixels; at most 4096 x 4096 are accepted"},
      {"JPEG header only", jpegHeader, kLimit, "image is 8 x 60000 pixels; at most 4096 x 4096 are accepted"},
      {"PNG over a small limit", writePng({20, 9, PNG_COLOR_TYPE_RGB, 8, false}), 19,
       "image is 20 x 9 pixels; at most 19 x 19 are accepted"},
      {"JPEG over a small limit", writeJpeg({9, 20, JCS_RGB, false, {}}), 19,
       "image is 9 x 20 pixels; at most 19 x 19 are accepted"},
      {"PNG of 4097 x 1", writePng({4097, 1, PNG_COLOR_TYPE_GRAY, 8, false}), kLimit,
       "image is 4097 x 1 pixels; at most 4096 x 4096 are accepted"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string error;
    EXPECT_FALSE(decode(c.bytes, error, c.limit));
    EXPECT_EQ(error, c.reason);
  }
  std::string error;
  const auto atTheLimit = decode(writePng({4096, 1, PNG_COLOR_TYPE_GRAY, 8, false}), error);
  ASSERT_TRUE(atTheLimit) << error;
  EXPECT_EQ(atTheLimit->width, 4096);
}

TEST(UntrustedImage, OtherFormatsAndJpegsOutsideRgbAreRefusedByName) {
  const uint8_t px[3 * 2 * 2] = {};
  const auto viaStb = [&](auto write) {
    return stbWritten([&](stbi_write_func* f, void* ctx) { write(f, ctx, 2, 2, 3, px); });
  };
  const std::string ppm = "P6\n2 2\n255\n" + std::string(12, '\x7f');
  const std::string gif("GIF89a\x02\x00\x02\x00", 10);
  const std::string webp("RIFF\x20\x00\x00\x00WEBPVP8 ", 16);
  const std::vector<jpeg_scan_info> tooManyScans = [] {
    // Gray, progressive: DC first, then each AC coefficient in two bit planes: 127 scans.
    std::vector<jpeg_scan_info> scans{{1, {0}, 0, 0, 0, 0}};
    for (int k = 1; k < 64; ++k) scans.push_back({1, {0}, k, k, 0, 1});
    for (int k = 1; k < 64; ++k) scans.push_back({1, {0}, k, k, 1, 0});
    return scans;
  }();
  const struct {
    const char* what;
    Bytes bytes;
    const char* reason;
  } cases[] = {
      {"BMP", viaStb([](auto f, auto c, int w, int h, int n, auto d) { stbi_write_bmp_to_func(f, c, w, h, n, d); }),
       "only PNG and JPEG images are accepted, not BMP"},
      {"TGA", viaStb([](auto f, auto c, int w, int h, int n, auto d) { stbi_write_tga_to_func(f, c, w, h, n, d); }),
       "not a PNG or JPEG image (only those are accepted)"},
      {"PPM", Bytes(ppm.begin(), ppm.end()), "only PNG and JPEG images are accepted, not PNM (PPM, PGM or PBM)"},
      {"GIF", Bytes(gif.begin(), gif.end()), "only PNG and JPEG images are accepted, not GIF"},
      {"WebP", Bytes(webp.begin(), webp.end()), "only PNG and JPEG images are accepted, not WebP"},
      {"text", Bytes{'h', 'e', 'l', 'l', 'o'}, "not a PNG or JPEG image (only those are accepted)"},
      {"nothing", Bytes{}, "no image data"},
      {"a PNG signature alone", Bytes{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'},
       "PNG image could not be decoded: the data ends early (truncated file)"},
      {"CMYK JPEG", writeJpeg({16, 16, JCS_CMYK, false, {}}), "JPEG images in CMYK colours are not accepted"},
      {"JPEG of 127 scans", writeJpeg({16, 16, JCS_GRAYSCALE, false, tooManyScans}),
       "JPEG image could not be decoded: it has more scans than the 100 accepted"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string error;
    EXPECT_FALSE(decode(c.bytes, error));
    EXPECT_EQ(error, c.reason);
  }
}

// Random damage reaches the libraries' error paths, where a longjmp could leak or skip cleanup;
// the sanitizers and the leak check watch every one of them.
TEST(UntrustedImage, DamagedCopiesNeverCrashLeakOrClaimPixelsTheyDoNotHave) {
  const Bytes originals[] = {
      writePng({33, 17, PNG_COLOR_TYPE_PALETTE, 8, false}),
      writePng({33, 17, PNG_COLOR_TYPE_RGB_ALPHA, 16, true}),
      writeJpeg({33, 17, JCS_RGB, false, {}}),
      writeJpeg({33, 17, JCS_RGB, true, {}}),
      fixture("banner-dht.jpg"),
  };
  std::mt19937 random(20240611);
  int decoded = 0, refused = 0;
  for (const Bytes& original : originals) {
    for (int round = 0; round < 400; ++round) {
      Bytes damaged = original;
      const int flips = 1 + static_cast<int>(random() % 8);
      for (int i = 0; i < flips; ++i) {
        // Past the signature, so both decoders get their share.
        const size_t at = 3 + random() % (damaged.size() - 3);
        damaged[at] = static_cast<uint8_t>(random());
      }
      std::string error;
      const auto image = decode(damaged, error);
      if (image) {
        ++decoded;
        ASSERT_GT(image->width, 0);
        ASSERT_GT(image->height, 0);
        ASSERT_EQ(image->rgba.size(), static_cast<size_t>(image->width) * static_cast<size_t>(image->height) * 4);
      } else {
        ++refused;
        ASSERT_FALSE(error.empty());
      }
    }
  }
  EXPECT_GT(refused, 0);
  EXPECT_GT(decoded, 0);
}

}  // namespace

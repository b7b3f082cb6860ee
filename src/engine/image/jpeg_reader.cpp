// JPEG through libjpeg-turbo. Its errors end in our error_exit, which longjmps back: the functions
// that call into the library hold only plain data, and everything with a destructor lives in
// readJpeg, which no jump leaves.

// clang-format off
#include <cstddef>
#include <cstdio>  // jpeglib.h needs size_t and FILE declared before it
#include <jpeglib.h>
#include <jerror.h>
// clang-format on

#include <csetjmp>
#include <vector>

#include "engine/image/image_readers.h"

namespace engine::image_readers {

namespace {

// Every scan of a progressive file is a pass over the whole image, so a small file with thousands
// of tiny scans would take minutes; real encoders write about ten.
constexpr int kMaxScans = 100;
// Progressive files keep all coefficients in memory: about 100 MB at 4096 x 4096.
constexpr long kMaxDecoderMemory = 256L * 1024 * 1024;

struct JpegJob {
  jpeg_decompress_struct decoder;
  jpeg_error_mgr errors;
  jpeg_progress_mgr progress;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX + 64];
};

JpegJob& jobOf(j_common_ptr decoder) { return *static_cast<JpegJob*>(decoder->client_data); }

[[noreturn]] void failJpeg(j_common_ptr decoder, const char* why) {
  JpegJob& job = jobOf(decoder);
  std::snprintf(job.message, sizeof job.message, "%s", why);
  std::longjmp(job.jump, 1);
}

[[noreturn]] void onJpegError(j_common_ptr decoder) {
  char text[JMSG_LENGTH_MAX] = {};
  (*decoder->err->format_message)(decoder, text);
  failJpeg(decoder, text);
}

void onJpegMessage(j_common_ptr decoder, int level) {
  // A truncated file would otherwise decode with its missing part grey, and be cached that way.
  if (level < 0 && decoder->err->msg_code == JWRN_JPEG_EOF) onJpegError(decoder);
}

void onJpegOutput(j_common_ptr) {}

void onJpegProgress(j_common_ptr decoder) {
  if (reinterpret_cast<j_decompress_ptr>(decoder)->input_scan_number > kMaxScans)
    failJpeg(decoder, "it has more scans than the 100 accepted");
}

bool readJpegHeader(JpegJob* job, const uint8_t* data, size_t size) {
  if (setjmp(job->jump)) return false;
  job->decoder.err = jpeg_std_error(&job->errors);
  job->errors.error_exit = onJpegError;
  job->errors.emit_message = onJpegMessage;
  job->errors.output_message = onJpegOutput;
  job->decoder.client_data = job;
  jpeg_create_decompress(&job->decoder);
  job->decoder.mem->max_memory_to_use = kMaxDecoderMemory;
  job->progress.progress_monitor = onJpegProgress;
  job->decoder.progress = &job->progress;
  jpeg_mem_src(&job->decoder, data, static_cast<unsigned long>(size));
  jpeg_read_header(&job->decoder, TRUE);
  return true;
}

bool startJpeg(JpegJob* job) {
  if (setjmp(job->jump)) return false;
  jpeg_start_decompress(&job->decoder);
  return true;
}

bool readJpegRows(JpegJob* job, JSAMPROW* rows) {
  if (setjmp(job->jump)) return false;
  jpeg_decompress_struct& d = job->decoder;
  while (d.output_scanline < d.output_height) {
    if (jpeg_read_scanlines(&d, rows + d.output_scanline, d.output_height - d.output_scanline) == 0)
      failJpeg(reinterpret_cast<j_common_ptr>(&d), "the decoder stopped before the last row");
  }
  return true;
}

// Owns the job so that every way out of readJpeg frees the decoder; a zeroed decoder is safe to
// destroy, whether or not it was ever created.
struct JpegOwner {
  JpegJob job{};
  JpegOwner() = default;
  JpegOwner(const JpegOwner&) = delete;
  JpegOwner& operator=(const JpegOwner&) = delete;
  ~JpegOwner() { jpeg_destroy_decompress(&job.decoder); }
};

}  // namespace

std::optional<DecodedImage> readJpeg(const uint8_t* data, size_t size, int maxDimension, std::string& error) {
  JpegOwner owner;
  JpegJob& job = owner.job;
  const auto failed = [&] {
    error = std::string("JPEG image could not be decoded: ") + job.message;
    return std::nullopt;
  };
  if (!readJpegHeader(&job, data, size)) return failed();
  jpeg_decompress_struct& d = job.decoder;
  error = dimensionRefusal(d.image_width, d.image_height, maxDimension);
  if (!error.empty()) return std::nullopt;
  switch (d.jpeg_color_space) {
    case JCS_GRAYSCALE:
    case JCS_YCbCr:
    case JCS_RGB:
      break;
    case JCS_CMYK:
    case JCS_YCCK:
      // Whether the inks are stored inverted is a guess; printed colours do not belong in a banner.
      error = "JPEG images in CMYK colours are not accepted";
      return std::nullopt;
    default:
      error = "JPEG image has a colour space that is not accepted";
      return std::nullopt;
  }
  d.out_color_space = JCS_EXT_RGBA;
  if (!startJpeg(&job)) return failed();
  if (d.output_width != d.image_width || d.output_height != d.image_height || d.output_components != 4) {
    error = "JPEG image could not be decoded: unexpected output layout";
    return std::nullopt;
  }

  DecodedImage image;
  image.width = static_cast<int>(d.output_width);
  image.height = static_cast<int>(d.output_height);
  const size_t stride = static_cast<size_t>(d.output_width) * 4;
  image.rgba.resize(stride * d.output_height);
  std::vector<JSAMPROW> rows(d.output_height);
  for (JDIMENSION y = 0; y < d.output_height; ++y) rows[y] = image.rgba.data() + stride * y;
  if (!readJpegRows(&job, rows.data())) return failed();
  error.clear();
  return image;
}

}  // namespace engine::image_readers

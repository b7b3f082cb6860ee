/*
 * Turns WAV bytes into an AudioClip. loadWav and decodeWav wrap a file or a byte vector in a
 * ByteSource and hand it to read, which has readHeader walk the chunks, and checkFormat vet the
 * format chunk, before it copies any samples. Failures travel up as text: the helpers return a
 * reason, empty for success, and read puts the clip's name in front. Sizes taken from the header
 * are checked before memory is set aside for them.
 */
#include "engine/audio/wav_file.h"

#include <cstring>
#include <fstream>

namespace engine {

namespace {

constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatFloat = 3;
constexpr uint16_t kFormatExtensible = 0xFFFE;
// Clips are short effects and loops; this keeps a damaged header from asking for gigabytes.
constexpr uint64_t kMaxDataBytes = 256ull * 1024 * 1024;
constexpr const char* kSupported = "only 16-bit PCM, mono or stereo, is read";

// Random access to the bytes of a file or of memory.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual uint64_t size() const = 0;
  virtual bool read(uint64_t offset, void* out, size_t n) = 0;
};

class MemorySource : public ByteSource {
 public:
  // Keeps a reference, so the vector must outlive the source; decodeWav needs both only for one
  // call.
  explicit MemorySource(const std::vector<uint8_t>& bytes) : bytes_(bytes) {}
  uint64_t size() const override { return bytes_.size(); }
  bool read(uint64_t offset, void* out, size_t n) override {
    if (offset + n > bytes_.size()) return false;
    if (n) std::memcpy(out, bytes_.data() + offset, n);
    return true;
  }

 private:
  const std::vector<uint8_t>& bytes_;
};

class FileSource : public ByteSource {
 public:
  FileSource(std::ifstream& in, uint64_t size) : in_(in), size_(size) {}
  uint64_t size() const override { return size_; }
  bool read(uint64_t offset, void* out, size_t n) override {
    if (offset + n > size_) return false;
    // A read that came up short leaves the stream in a failed state, in which seekg does nothing;
    // clearing it makes each read independent of the one before.
    in_.clear();
    in_.seekg(static_cast<std::streamoff>(offset));
    in_.read(static_cast<char*>(out), static_cast<std::streamsize>(n));
    return static_cast<size_t>(in_.gcount()) == n;
  }

 private:
  std::ifstream& in_;
  uint64_t size_;
};

// WAV stores numbers low byte first. Joining them by shifts works whatever the host's byte order:
// 0x44 0xAC gives 0xAC44, or 44100.
uint16_t u16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t u32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}

struct WavHeader {
  int channels = 0;
  int sampleRate = 0;
  uint64_t dataOffset = 0;
  uint64_t frames = 0;
};

// Checks a fmt chunk; an empty text when it describes 16-bit PCM mono or stereo.
std::string checkFormat(const uint8_t* fmt, uint32_t size, WavHeader& h) {
  // The caller must pass at least 16 bytes, since the fields up to offset 15 are read before size
  // is looked at.
  uint16_t tag = u16(fmt);
  const int channels = u16(fmt + 2);
  const uint32_t rate = u32(fmt + 4);
  const uint16_t blockAlign = u16(fmt + 12);
  const int bits = u16(fmt + 14);
  if (tag == kFormatExtensible) {
    if (size < 40) return "damaged header: the extensible format chunk is too short";
    tag = u16(fmt + 24);  // the sub-format's leading code
  }
  if (tag == kFormatFloat) return "unsupported format: " + std::to_string(bits) + "-bit float samples; " + kSupported;
  if (tag != kFormatPcm)
    return "unsupported format: compressed audio (format code " + std::to_string(tag) + "); " + kSupported;
  if (bits != 16) return "unsupported format: " + std::to_string(bits) + "-bit samples; " + kSupported;
  if (channels != 1 && channels != 2)
    return "unsupported format: " + std::to_string(channels) + " channels; " + kSupported;
  if (rate < 1000 || rate > 384000) return "sample rate " + std::to_string(rate) + " Hz is out of range";
  // A frame is one 2-byte sample per channel, so stereo must say 4; readHeader divides by the same
  // channels * 2.
  if (blockAlign != channels * 2)
    return "damaged header: " + std::to_string(blockAlign) + " bytes a frame for " + std::to_string(channels) +
           " channels of 16 bits";
  h.channels = channels;
  h.sampleRate = static_cast<int>(rate);
  return {};
}

// Walks the chunks up to the samples; an empty text when the header is good.
std::string readHeader(ByteSource& src, WavHeader& h) {
  const uint64_t size = src.size();
  if (size == 0) return "empty file";
  uint8_t riff[12];
  if (!src.read(0, riff, sizeof riff)) return "truncated: too short for a WAV header";
  if (std::memcmp(riff, "RIFF", 4) != 0 || std::memcmp(riff + 8, "WAVE", 4) != 0)
    return "not a WAV file (no RIFF/WAVE header)";
  bool haveFormat = false;
  uint64_t offset = 12;
  // Offsets are 64-bit, so adding a 32-bit chunk size cannot wrap round, and each turn moves on by
  // at least 8. A 5-byte chunk at 12 has its body at 20 and the next chunk at 26, after one byte
  // of padding.
  while (offset + 8 <= size) {
    uint8_t chunk[8];
    if (!src.read(offset, chunk, sizeof chunk)) return "the file could not be read";
    const uint32_t chunkSize = u32(chunk + 4);
    const uint64_t body = offset + 8;
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      if (chunkSize < 16) return "damaged header: the format chunk is too short";
      if (chunkSize > 1024) return "damaged header: the format chunk claims " + std::to_string(chunkSize) + " bytes";
      std::vector<uint8_t> fmt(chunkSize);
      if (!src.read(body, fmt.data(), chunkSize)) return "truncated: the file ends inside the format chunk";
      if (std::string e = checkFormat(fmt.data(), chunkSize, h); !e.empty()) return e;
      haveFormat = true;
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      // The frame count below divides by h.channels, which is 0 until checkFormat has accepted a
      // format chunk.
      if (!haveFormat) return "damaged file: the samples come before the format chunk";
      if (chunkSize > kMaxDataBytes) return "too large: " + std::to_string(chunkSize) + " bytes of samples";
      if (body + chunkSize > size)
        return "truncated: the header promises " + std::to_string(chunkSize) + " bytes of samples, the file holds " +
               std::to_string(size - body);
      h.dataOffset = body;
      // The division drops an incomplete last frame: 10 bytes of stereo give 2 frames.
      h.frames = chunkSize / static_cast<uint32_t>(h.channels * 2);
      return {};
    }
    // Chunks are padded to an even length.
    offset = body + chunkSize + (chunkSize & 1u);
  }
  // Here 1 to 7 bytes are left, too few for a chunk header. An offset at or past the end means
  // that the chunks ran out without any samples.
  if (offset < size) return "truncated: the file ends inside a chunk header";
  return haveFormat ? "damaged file: no data chunk" : "damaged file: no format chunk";
}

std::shared_ptr<AudioClip> read(ByteSource& src, const std::string& name, bool withSamples, std::string& error) {
  WavHeader h;
  if (std::string e = readHeader(src, h); !e.empty()) {
    error = name + ": " + e;
    return nullptr;
  }
  // The data chunk has already been checked against the source's size, so a file cut short is
  // refused even when only its header is wanted.
  if (!withSamples) return AudioClip::withoutSamples(name, h.channels, h.sampleRate, h.frames);
  const size_t count = static_cast<size_t>(h.frames) * static_cast<size_t>(h.channels);
  std::vector<uint8_t> raw(count * 2);
  if (!src.read(h.dataOffset, raw.data(), raw.size())) {
    error = name + ": the samples could not be read";
    return nullptr;
  }
  std::vector<int16_t> samples(count);
  // The cast makes the unsigned pair a signed sample: 0xFF 0xFF is 65535 and becomes -1.
  for (size_t i = 0; i < count; ++i) samples[i] = static_cast<int16_t>(u16(&raw[i * 2]));
  return std::make_shared<AudioClip>(name, h.channels, h.sampleRate, std::move(samples));
}

}  // namespace

std::shared_ptr<AudioClip> loadWav(const std::filesystem::path& file, const std::string& name, bool withSamples,
                                   std::string& error) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(file, ec);
  std::ifstream in(file, std::ios::binary);
  // With ec, file_size reports failure without throwing; size means nothing then, so it is not
  // used before this check.
  if (ec || !in) {
    error = name + ": cannot read " + file.string();
    return nullptr;
  }
  FileSource src(in, size);
  return read(src, name, withSamples, error);
}

std::shared_ptr<AudioClip> decodeWav(const std::vector<uint8_t>& bytes, const std::string& name, std::string& error) {
  MemorySource src(bytes);
  return read(src, name, true, error);
}

}  // namespace engine

#pragma once
// Sound data for the audio tests: sine tones and WAV files whose header fields can be set freely,
// so that good and damaged files come from one place.

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace audio_test {

inline std::vector<int16_t> sine(float hz, int rate, float seconds, float amplitude = 0.5f) {
  std::vector<int16_t> out(static_cast<size_t>(std::lround(rate * seconds)));
  for (size_t i = 0; i < out.size(); ++i)
    out[i] = static_cast<int16_t>(std::lround(32767 * amplitude * std::sin(2 * M_PI * hz * i / rate)));
  return out;
}

struct WavFields {
  uint16_t format = 1;  // PCM
  uint16_t channels = 1;
  uint32_t rate = 44100;
  uint16_t bits = 16;
  std::vector<int16_t> samples;
  bool extraChunk = false;  // an odd-sized LIST chunk before the samples
  bool dataChunk = true;
};

inline void put16(std::vector<uint8_t>& b, uint32_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
inline void put32(std::vector<uint8_t>& b, uint32_t v) {
  put16(b, v & 0xFFFF);
  put16(b, v >> 16);
}
inline void putTag(std::vector<uint8_t>& b, const char* tag) { b.insert(b.end(), tag, tag + 4); }

inline std::vector<uint8_t> wavBytes(const WavFields& s) {
  std::vector<uint8_t> b;
  putTag(b, "RIFF");
  put32(b, 0);  // filled in below
  putTag(b, "WAVE");
  putTag(b, "fmt ");
  put32(b, 16);
  put16(b, s.format);
  put16(b, s.channels);
  put32(b, s.rate);
  put32(b, s.rate * s.channels * s.bits / 8);
  put16(b, s.channels * s.bits / 8);
  put16(b, s.bits);
  if (s.extraChunk) {
    putTag(b, "LIST");
    put32(b, 5);
    b.insert(b.end(), {'I', 'N', 'F', 'O', 'x', 0});  // five bytes and the pad byte
  }
  if (s.dataChunk) {
    putTag(b, "data");
    put32(b, static_cast<uint32_t>(s.samples.size() * 2));
    for (int16_t v : s.samples) put16(b, static_cast<uint16_t>(v));
  }
  const uint32_t riffSize = static_cast<uint32_t>(b.size() - 8);
  for (int i = 0; i < 4; ++i) b[4 + i] = static_cast<uint8_t>(riffSize >> (8 * i));
  return b;
}

inline void writeFile(const std::filesystem::path& file, const std::vector<uint8_t>& bytes) {
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A mono 16-bit tone of `seconds` at 44.1 kHz.
inline void writeTone(const std::filesystem::path& file, float seconds, float hz = 440) {
  WavFields s;
  s.samples = sine(hz, 44100, seconds);
  writeFile(file, wavBytes(s));
}

}  // namespace audio_test

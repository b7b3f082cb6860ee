#pragma once
// A sound held in memory: 16-bit PCM samples, mono or stereo, interleaved, with their sample rate.
// Headless runs keep clips that know their format and length but hold no samples.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class AudioClip {
 public:
  // `samples` holds frames * channels values; channels is 1 or 2.
  AudioClip(std::string name, int channels, int sampleRate, std::vector<int16_t> samples);
  // A clip of `frames` frames whose samples were not read.
  static std::shared_ptr<AudioClip> withoutSamples(std::string name, int channels, int sampleRate, size_t frames);

  const std::string& name() const { return name_; }
  int channels() const { return channels_; }
  int sampleRate() const { return sampleRate_; }
  size_t frames() const { return frames_; }
  // Seconds.
  float length() const { return static_cast<float>(static_cast<double>(frames_) / sampleRate_); }
  bool hasSamples() const { return hasSamples_; }
  const std::vector<int16_t>& samples() const { return samples_; }

 private:
  AudioClip(std::string name, int channels, int sampleRate, size_t frames);

  std::string name_;
  int channels_;
  int sampleRate_;
  size_t frames_;
  bool hasSamples_;
  std::vector<int16_t> samples_;
};

}  // namespace engine

/*
 * Holds a sound's format and length, with its samples or without them. Both constructors throw
 * std::invalid_argument on a bad format, so a finished clip has 1 or 2 channels and a positive
 * rate.
 */
#include "engine/audio/audio_clip.h"

#include <stdexcept>

namespace engine {

namespace {
void checkFormat(int channels, int sampleRate) {
  if (channels != 1 && channels != 2) throw std::invalid_argument("audio clips have 1 or 2 channels");
  if (sampleRate <= 0) throw std::invalid_argument("audio clips need a positive sample rate");
}
}  // namespace

AudioClip::AudioClip(std::string name, int channels, int sampleRate, std::vector<int16_t> samples)
    : name_(std::move(name)),
      channels_(channels),
      sampleRate_(sampleRate),
      frames_(0),
      hasSamples_(true),
      samples_(std::move(samples)) {
  // Must precede the modulo and division below, which 0 channels would break. In stereo, 8 samples
  // give 4 frames and 7 are refused.
  checkFormat(channels, sampleRate);
  if (samples_.size() % static_cast<size_t>(channels) != 0)
    throw std::invalid_argument("audio clip samples are not whole frames");
  frames_ = samples_.size() / static_cast<size_t>(channels);
}

AudioClip::AudioClip(std::string name, int channels, int sampleRate, size_t frames)
    : name_(std::move(name)), channels_(channels), sampleRate_(sampleRate), frames_(frames), hasSamples_(false) {
  checkFormat(channels, sampleRate);
}

std::shared_ptr<AudioClip> AudioClip::withoutSamples(std::string name, int channels, int sampleRate, size_t frames) {
  // std::make_shared cannot reach the private constructor, hence the plain `new`.
  return std::shared_ptr<AudioClip>(new AudioClip(std::move(name), channels, sampleRate, frames));
}

}  // namespace engine

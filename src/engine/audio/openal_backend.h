#pragma once
// Plays voices through OpenAL Soft: a fixed pool of sources, one buffer per clip. Every source is
// placed relative to the listener (the audio system has already worked out direction and
// attenuation), so the listener itself only carries the overall gain.

#include <memory>
#include <string>

#include "engine/audio/audio_backend.h"

namespace engine {

class OpenAlBackend : public AudioBackend {
 public:
  // The default sound device, or nullptr and `error` (machines without a sound card have none).
  static std::unique_ptr<OpenAlBackend> openDevice(std::string& error);
  // A device that mixes only when asked, into memory (ALC_SOFT_loopback), as 32-bit float at
  // `sampleRate` with 2 (left, right) or 4 (front left, front right, back left, back right)
  // channels; nullptr and `error` when the library cannot.
  static std::unique_ptr<OpenAlBackend> openLoopback(int sampleRate, int channels, std::string& error);
  ~OpenAlBackend() override;

  VoiceId start(const std::shared_ptr<AudioClip>& clip, const VoiceSettings& settings, float offset) override;
  void update(VoiceId voice, const VoiceSettings& settings) override;
  void stop(VoiceId voice) override;
  bool playing(VoiceId voice) const override;
  float time(VoiceId voice) const override;
  void seek(VoiceId voice, float seconds) override;
  void setListenerGain(float gain) override;
  void advance(float dt) override;

  // Mixes `frames` interleaved frames from a loopback device into `out`.
  void render(float* out, int frames);
  const std::string& deviceName() const;

 private:
  struct Impl;
  explicit OpenAlBackend(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace engine

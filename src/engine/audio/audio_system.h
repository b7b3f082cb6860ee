#pragma once
// Sounds in the running game: at the end of every frame it moves the voices of every enabled audio
// source to where their objects stand relative to the listener, applies their pitch and volume and
// the listener volume, then lets the backend move on by the frame's game time and free the voices
// that finished.

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio_backend.h"
#include "engine/audio/audio_source.h"
#include "engine/core/engine.h"

namespace engine {

class AudioListener;

class AudioSystem : public System {
 public:
  AudioSystem(Engine& engine, std::unique_ptr<AudioBackend> backend);
  ~AudioSystem() override;

  // Opens no device: sources keep their state with game time (headless runs, tests).
  static std::unique_ptr<AudioSystem> headless(Engine& engine);
  // Plays through the sound device; without one it runs as headless, and logs that.
  static std::unique_ptr<AudioSystem> withDevice(Engine& engine);

  AudioBackend& backend() { return *backend_; }

  // A bus's volume, 0 … 1 (1 at start): every voice of its sources plays at that share. A source
  // whose scene names no known bus plays among the effects.
  void setBusVolume(AudioBus bus, float volume) { busVolumes_[slot(bus)] = std::clamp(volume, 0.0f, 1.0f); }
  float busVolume(AudioBus bus) const { return busVolumes_[slot(bus)]; }

  void frameEnd() override;

  // Used by audio sources and listeners while they are enabled.
  void attach(AudioSource& source);
  void detach(AudioSource& source);
  void attach(AudioListener& listener);
  void detach(AudioListener& listener);
  // Starts a voice for `source`; 0 when none could be started (logged once a run).
  VoiceId startVoice(AudioSource& source, const std::shared_ptr<AudioClip>& clip, float volumeScale, bool loop);

 private:
  struct ListenerPose {
    Vec3 position{};
    Quat rotation{};
  };
  static size_t slot(AudioBus bus) { return bus == AudioBus::Music ? 1 : 0; }
  ListenerPose listenerPose() const;
  VoiceSettings settingsFor(const AudioSource& source, float volumeScale, bool loop, const ListenerPose& pose) const;

  Engine& engine_;
  std::unique_ptr<AudioBackend> backend_;
  std::vector<AudioSource*> sources_;
  std::vector<AudioListener*> listeners_;
  bool reportedDrop_ = false;
  std::array<float, 2> busVolumes_{1, 1};
};

}  // namespace engine

#pragma once
// Sounds in the running game: at the end of every frame it moves the voices of every enabled audio
// source to where their objects stand relative to the listener, applies their pitch and volume and
// the listener volume, then lets the backend move on by the frame's game time and free the voices
// that finished.

#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio_backend.h"
#include "engine/core/engine.h"

namespace engine {

class AudioListener;
class AudioSource;

class AudioSystem : public System {
 public:
  AudioSystem(Engine& engine, std::unique_ptr<AudioBackend> backend);
  ~AudioSystem() override;

  // Opens no device: sources keep their state with game time (headless runs, tests).
  static std::unique_ptr<AudioSystem> headless(Engine& engine);
  // Plays through the sound device; without one it runs as headless, and logs that.
  static std::unique_ptr<AudioSystem> withDevice(Engine& engine);

  AudioBackend& backend() { return *backend_; }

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
  ListenerPose listenerPose() const;
  VoiceSettings settingsFor(const AudioSource& source, float volumeScale, bool loop, const ListenerPose& pose) const;

  Engine& engine_;
  std::unique_ptr<AudioBackend> backend_;
  std::vector<AudioSource*> sources_;
  std::vector<AudioListener*> listeners_;
  bool reportedDrop_ = false;
};

}  // namespace engine

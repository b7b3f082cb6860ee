#pragma once
// A sound on an object: its own clip (looping or not), any number of one-shots over it, and the
// settings that place it in the world. Pitch, volume, looping and the spatial settings may be
// changed at any time; the audio system applies them every frame.

#include <memory>
#include <vector>

#include "engine/audio/audio_backend.h"
#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_library.h"
#include "engine/audio/spatial.h"
#include "engine/core/engine.h"

namespace engine {

class AudioSystem;

// The mix a source plays in: the player sets the music's and the effects' volumes apart, under
// the listener volume that mutes everything.
enum class AudioBus { Effects = 0, Music = 1 };

class AudioSource : public Component {
 public:
  std::shared_ptr<AudioClip> clip;
  bool loop = false;
  // Plays the clip whenever the source becomes active and enabled: on creation and every time after.
  bool playOnCreate = true;
  float pitch = 1;
  float volume = 1;
  float spatialBlend = 0;  // 0: 2D … 1: 3D
  float minDistance = 1;
  float maxDistance = 500;
  AudioRolloff rolloff = AudioRolloff::Logarithmic;
  AudioBus bus = AudioBus::Effects;

  static void describe(TypeBuilder<AudioSource>& t) {
    t.field("clip", &AudioSource::clip)
        .field("loop", &AudioSource::loop)
        .field("playOnCreate", &AudioSource::playOnCreate)
        .field("pitch", &AudioSource::pitch)
        .field("volume", &AudioSource::volume)
        .field("spatialBlend", &AudioSource::spatialBlend)
        .field("minDistance", &AudioSource::minDistance)
        .field("maxDistance", &AudioSource::maxDistance)
        .field("rolloff", &AudioSource::rolloff)
        .field("bus", &AudioSource::bus)
        .method("Play", &AudioSource::play)
        .method("Stop", &AudioSource::stop);
  }

  AudioSource() = default;
  ~AudioSource() override;

  void onEnable() override;
  void onDisable() override;

  // Starts the clip from its beginning (again, if it was playing). Does nothing while the source is
  // inactive or disabled, or without a clip.
  void play();
  // Stops the clip and every one-shot.
  void stop();
  // Plays `oneShot` once over whatever the source is playing, at volume × `volumeScale`.
  void playOneShot(const std::shared_ptr<AudioClip>& oneShot, float volumeScale = 1);
  // The clip or any one-shot is playing.
  bool isPlaying() const;
  // The source's own clip is playing (one-shots aside).
  bool clipPlaying() const;
  // Seconds into the clip; 0 when it is not playing.
  float time() const;
  void setTime(float seconds);

  // The backend's voice for the clip (0 when none), for diagnostics.
  VoiceId voice() const { return voice_; }
  SpatialSettings spatialSettings() const { return {spatialBlend, minDistance, maxDistance, rolloff}; }

 private:
  friend class AudioSystem;
  struct OneShot {
    VoiceId voice = 0;
    float volumeScale = 1;
  };
  AudioSystem* system_ = nullptr;  // set while the source is enabled under an audio system
  VoiceId voice_ = 0;
  std::vector<OneShot> oneShots_;
};

}  // namespace engine

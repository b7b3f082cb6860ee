#pragma once
// What the audio system asks of a sound output: voices that play a clip with a gain, a pitch,
// looping and a direction, and a listener gain over all of them. One backend drives the sound
// device; the null backend plays nothing but keeps each voice's state with game time.

#include <cstdint>
#include <memory>

#include "engine/audio/audio_clip.h"
#include "engine/core/math.h"

namespace engine {

// A playing clip; 0 is no voice. Ids are never reused, so a finished voice's id just reads as stopped.
using VoiceId = uint64_t;

// Both backends play at most this many voices at once.
inline constexpr int kMaxVoices = 48;

struct VoiceSettings {
  float gain = 1;   // 0 … 1, before the listener gain
  float pitch = 1;  // playback speed, > 0
  bool loop = false;
  // Unit direction in the listener's axes (engine axes), or zero for a sound in the middle of the head.
  Vec3 direction{};
};

class AudioBackend {
 public:
  virtual ~AudioBackend() = default;
  // Starts `clip` at `offset` seconds; 0 when no voice is free or the clip has no samples to play.
  virtual VoiceId start(const std::shared_ptr<AudioClip>& clip, const VoiceSettings& settings, float offset) = 0;
  virtual void update(VoiceId voice, const VoiceSettings& settings) = 0;
  virtual void stop(VoiceId voice) = 0;
  virtual bool playing(VoiceId voice) const = 0;
  // Seconds into the clip; 0 for a stopped voice.
  virtual float time(VoiceId voice) const = 0;
  virtual void seek(VoiceId voice, float seconds) = 0;
  virtual void setListenerGain(float gain) = 0;
  // Once a frame with the frame's game time: voices that reached their end are freed.
  virtual void advance(float dt) = 0;
};

}  // namespace engine

#pragma once
// Plays nothing: keeps each voice's clip, settings and position in the clip, moving it on with game
// time at the voice's pitch, so that game logic and tests can ask what is playing with no device.

#include <string>
#include <unordered_map>

#include "engine/audio/audio_backend.h"

namespace engine {

class NullAudioBackend : public AudioBackend {
 public:
  VoiceId start(const std::shared_ptr<AudioClip>& clip, const VoiceSettings& settings, float offset) override;
  void update(VoiceId voice, const VoiceSettings& settings) override;
  void stop(VoiceId voice) override { voices_.erase(voice); }
  bool playing(VoiceId voice) const override { return voices_.count(voice) > 0; }
  float time(VoiceId voice) const override;
  void seek(VoiceId voice, float seconds) override;
  void setListenerGain(float gain) override { listenerGain_ = gain; }
  void advance(float dt) override;

  float listenerGain() const { return listenerGain_; }
  size_t voiceCount() const { return voices_.size(); }
  // The settings a playing voice was last given, or nullptr.
  const VoiceSettings* settings(VoiceId voice) const;
  // How many voices of the clip with this name have been started so far.
  int startCount(const std::string& clipName) const;

 private:
  struct Voice {
    std::shared_ptr<AudioClip> clip;
    VoiceSettings settings;
    double time = 0;
  };
  std::unordered_map<VoiceId, Voice> voices_;
  std::unordered_map<std::string, int> starts_;
  VoiceId next_ = 1;
  float listenerGain_ = 1;
};

}  // namespace engine

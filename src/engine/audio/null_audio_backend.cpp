/*
 * Keeps a table of voices whose positions are moved by arithmetic instead of a device. start files
 * a voice and then places it through seek, which needs it in the table; advance moves each one on
 * by dt times its pitch and erases those that ran out. From then on their ids find nothing, and
 * the queries answer 0 or nullptr.
 */
#include "engine/audio/null_audio_backend.h"

#include <algorithm>
#include <cmath>

namespace engine {

VoiceId NullAudioBackend::start(const std::shared_ptr<AudioClip>& clip, const VoiceSettings& settings, float offset) {
  if (!clip || clip->frames() == 0 || voices_.size() >= static_cast<size_t>(kMaxVoices)) return 0;
  const VoiceId id = next_++;
  voices_[id] = Voice{clip, settings, 0};
  ++starts_[clip->name()];
  seek(id, offset);
  return id;
}

int NullAudioBackend::startCount(const std::string& clipName) const {
  auto it = starts_.find(clipName);
  return it == starts_.end() ? 0 : it->second;
}

void NullAudioBackend::update(VoiceId voice, const VoiceSettings& settings) {
  if (auto it = voices_.find(voice); it != voices_.end()) it->second.settings = settings;
}

float NullAudioBackend::time(VoiceId voice) const {
  auto it = voices_.find(voice);
  return it == voices_.end() ? 0 : static_cast<float>(it->second.time);
}

void NullAudioBackend::seek(VoiceId voice, float seconds) {
  auto it = voices_.find(voice);
  if (it == voices_.end()) return;
  const double length = it->second.clip->length();
  // Stays just below the length, so a position is always inside the clip: seeking to 5 in a 2
  // second clip lands right before 2.
  it->second.time = std::clamp(static_cast<double>(seconds), 0.0, std::nextafter(length, 0.0));
}

void NullAudioBackend::advance(float dt) {
  for (auto it = voices_.begin(); it != voices_.end();) {
    Voice& v = it->second;
    const double length = v.clip->length();
    v.time += static_cast<double>(dt) * v.settings.pitch;
    if (v.time >= length && !v.settings.loop) {
      it = voices_.erase(it);
      continue;
    }
    // Keeps the overshoot when looping: 2.5 in a 2 second clip becomes 0.5.
    if (v.time >= length) v.time = std::fmod(v.time, length);
    ++it;
  }
}

const VoiceSettings* NullAudioBackend::settings(VoiceId voice) const {
  auto it = voices_.find(voice);
  return it == voices_.end() ? nullptr : &it->second.settings;
}

}  // namespace engine

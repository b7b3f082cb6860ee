/*
 * Plays a source's clip and one-shots by holding voice ids and passing requests to the audio
 * system's backend. Everything depends on system_, which attaching sets and detaching clears along
 * with the voices.
 */
#include "engine/audio/audio_source.h"

#include "engine/audio/audio_system.h"

namespace engine {

AudioSource::~AudioSource() {
  if (system_) system_->detach(*this);
}

void AudioSource::onEnable() {
  if (auto* sys = engine().system<AudioSystem>()) sys->attach(*this);
  // Has to follow the attach, because play() returns at once while system_ is null.
  if (playOnCreate) play();
}

void AudioSource::onDisable() {
  if (system_) system_->detach(*this);
}

void AudioSource::play() {
  if (!system_ || !clip) return;
  // The old id is about to be overwritten; without this stop its voice would play on with nothing
  // left to control it.
  if (voice_) system_->backend().stop(voice_);
  voice_ = system_->startVoice(*this, clip, 1, loop);
}

void AudioSource::stop() {
  if (!system_) return;
  if (voice_) system_->backend().stop(voice_);
  for (const auto& shot : oneShots_) system_->backend().stop(shot.voice);
  voice_ = 0;
  oneShots_.clear();
}

void AudioSource::playOneShot(const std::shared_ptr<AudioClip>& oneShot, float volumeScale) {
  if (!system_ || !oneShot) return;
  if (VoiceId v = system_->startVoice(*this, oneShot, volumeScale, false)) oneShots_.push_back({v, volumeScale});
}

bool AudioSource::isPlaying() const {
  if (clipPlaying()) return true;
  // Needs no check of system_: whatever clears that pointer empties oneShots_ too.
  for (const auto& shot : oneShots_)
    if (system_->backend().playing(shot.voice)) return true;
  return false;
}

bool AudioSource::clipPlaying() const { return system_ && voice_ && system_->backend().playing(voice_); }

float AudioSource::time() const { return clipPlaying() ? system_->backend().time(voice_) : 0; }

void AudioSource::setTime(float seconds) {
  if (clipPlaying()) system_->backend().seek(voice_, seconds);
}

}  // namespace engine

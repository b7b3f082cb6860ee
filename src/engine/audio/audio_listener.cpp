/*
 * Joins the audio system while enabled; detaching clears system_, so destruction after a disable
 * does nothing more.
 */
#include "engine/audio/audio_listener.h"

#include "engine/audio/audio_system.h"

namespace engine {

AudioListener::~AudioListener() {
  if (system_) system_->detach(*this);
}

void AudioListener::onEnable() {
  if (auto* sys = engine().system<AudioSystem>()) sys->attach(*this);
}

void AudioListener::onDisable() {
  if (system_) system_->detach(*this);
}

}  // namespace engine

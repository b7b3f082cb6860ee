/*
 * Links sources and listeners to a sound backend. Components attach when enabled and detach when
 * disabled or destroyed, and the system keeps plain pointers to them in between. Starting a voice
 * computes its settings at once; frameEnd then refreshes those of each live voice from its source
 * and the listener's pose, and finally moves the backend's time on.
 */
#include "engine/audio/audio_system.h"

#include <algorithm>

#include "engine/audio/audio_listener.h"
#include "engine/audio/audio_source.h"
#include "engine/audio/null_audio_backend.h"
#include "engine/audio/openal_backend.h"
#include "engine/audio/spatial.h"

namespace engine {

namespace {
// Both backends are held to the same range, so the headless clock runs as the device would.
constexpr float kMinPitch = 0.01f;
constexpr float kMaxPitch = 10.0f;
}  // namespace

AudioSystem::AudioSystem(Engine& engine, std::unique_ptr<AudioBackend> backend)
    : engine_(engine), backend_(std::move(backend)) {
  backend_->setListenerGain(std::clamp(engine_.listenerVolume(), 0.0f, 1.0f));
}

AudioSystem::~AudioSystem() {
  // The engine drops its systems before its scenes: sources outliving this must not call back.
  for (AudioSource* s : sources_) {
    s->system_ = nullptr;
    s->voice_ = 0;
    s->oneShots_.clear();
  }
  for (AudioListener* l : listeners_) l->system_ = nullptr;
}

std::unique_ptr<AudioSystem> AudioSystem::headless(Engine& engine) {
  return std::make_unique<AudioSystem>(engine, std::make_unique<NullAudioBackend>());
}

std::unique_ptr<AudioSystem> AudioSystem::withDevice(Engine& engine) {
  std::string error;
  // A device that fails to open is no error for the caller, who gets a working headless system
  // instead.
  if (auto device = OpenAlBackend::openDevice(error)) {
    engine.log().info("Sound plays on " + device->deviceName());
    return std::make_unique<AudioSystem>(engine, std::move(device));
  }
  engine.log().info("Sound is off: " + error);
  return headless(engine);
}

void AudioSystem::attach(AudioSource& source) {
  if (source.system_ == this) return;
  source.system_ = this;
  sources_.push_back(&source);
}

void AudioSystem::detach(AudioSource& source) {
  if (source.system_ != this) return;
  // Voices are stopped while their ids are still known. Clearing system_ afterwards turns a second
  // detach into a no-op.
  if (source.voice_) backend_->stop(source.voice_);
  for (const auto& shot : source.oneShots_) backend_->stop(shot.voice);
  source.voice_ = 0;
  source.oneShots_.clear();
  source.system_ = nullptr;
  std::erase(sources_, &source);
}

void AudioSystem::attach(AudioListener& listener) {
  if (listener.system_ == this) return;
  listener.system_ = this;
  listeners_.push_back(&listener);
}

void AudioSystem::detach(AudioListener& listener) {
  if (listener.system_ != this) return;
  listener.system_ = nullptr;
  std::erase(listeners_, &listener);
}

AudioSystem::ListenerPose AudioSystem::listenerPose() const {
  if (listeners_.empty()) return {};
  // The listener enabled earliest wins; when it detaches, the next in the list takes over.
  const Transform& t = listeners_.front()->transform();
  return {t.position(), t.rotation()};
}

VoiceSettings AudioSystem::settingsFor(const AudioSource& source, float volumeScale, bool loop,
                                       const ListenerPose& pose) const {
  const SpatialResult place =
      spatialize(source.spatialSettings(), pose.position, pose.rotation, source.transform().position());
  VoiceSettings v;
  // Volume and scale are clamped together before the bus and distance factors apply. Volume 0.8 at
  // scale 2 gives 1.6, cut to 1; a bus at 0.5 and an attenuation of 0.5 then make 0.25.
  v.gain = std::clamp(source.volume * volumeScale, 0.0f, 1.0f) * busVolume(source.bus) * place.attenuation;
  // Keeps the pitch above 0 as VoiceSettings requires: a source pitch of 0 or below plays at 0.01.
  v.pitch = std::clamp(source.pitch, kMinPitch, kMaxPitch);
  v.loop = loop;
  v.direction = place.direction;
  return v;
}

VoiceId AudioSystem::startVoice(AudioSource& source, const std::shared_ptr<AudioClip>& clip, float volumeScale,
                                bool loop) {
  const VoiceId voice = backend_->start(clip, settingsFor(source, volumeScale, loop, listenerPose()), 0);
  // The flag is never reset here, so a crowded scene logs one line per audio system rather than
  // one for every dropped sound.
  if (!voice && !reportedDrop_) {
    reportedDrop_ = true;
    engine_.log().info("Sound " + clip->name() + " not played (" + source.Component::describe() +
                       "): every voice is busy or the clip has no samples");
  }
  return voice;
}

void AudioSystem::frameEnd() {
  backend_->setListenerGain(std::clamp(engine_.listenerVolume(), 0.0f, 1.0f));
  const ListenerPose pose = listenerPose();
  for (AudioSource* s : sources_) {
    // A clip that ended by itself leaves its id behind until this point, which is why
    // clipPlaying() asks the backend as well.
    if (s->voice_ && !backend_->playing(s->voice_)) s->voice_ = 0;
    // Passes the source's present loop flag, so switching it off during play reaches the voice at
    // the next frame end.
    if (s->voice_) backend_->update(s->voice_, settingsFor(*s, 1, s->loop, pose));
    // Finished shots are dropped before the updates, which keeps the list from growing with every
    // shot fired.
    std::erase_if(s->oneShots_, [&](const AudioSource::OneShot& shot) { return !backend_->playing(shot.voice); });
    for (const auto& shot : s->oneShots_) backend_->update(shot.voice, settingsFor(*s, shot.volumeScale, false, pose));
  }
  // After the settings, so that a pitch set during the frame already drives this frame's time.
  backend_->advance(engine_.time().frameTime());
}

}  // namespace engine

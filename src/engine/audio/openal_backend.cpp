/*
 * Maps voices onto a pool of OpenAL sources made once at opening. start takes the first free slot,
 * attaches the clip's buffer (uploaded on first use, shared by later voices) and returns an id
 * from which find gets back to the slot. The other voice calls go through find and do nothing, or
 * answer false or 0, once the id is out of date. advance hands finished slots back and deletes the
 * buffers of clips that are gone. Calls that touch sources first make this backend's context
 * current, since OpenAL acts on whichever context is current.
 */
#include "engine/audio/openal_backend.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <algorithm>
#include <unordered_map>
#include <vector>

namespace engine {

struct OpenAlBackend::Impl {
  struct Slot {
    ALuint source = 0;
    VoiceId voice = 0;
    std::shared_ptr<AudioClip> clip;  // keeps the buffer's clip alive while the source uses it
  };
  // Holds the clip weakly, so the cache alone does not keep its samples in memory; once the clip
  // has expired, advance deletes the buffer.
  struct Buffer {
    std::weak_ptr<AudioClip> clip;
    ALuint buffer = 0;
  };

  ALCdevice* device = nullptr;
  ALCcontext* context = nullptr;
  LPALCRENDERSAMPLESSOFT renderSamples = nullptr;
  int channels = 2;  // of a loopback device
  std::string name;
  std::vector<Slot> slots;
  std::unordered_map<const AudioClip*, Buffer> buffers;
  VoiceId serial = 0;

  // Also cleans up after an open that failed half-way, hence the checks on context and device.
  // Sources go before buffers because OpenAL will not delete a buffer still attached to a source,
  // and the context goes before its device.
  ~Impl() {
    if (context) {
      makeCurrent();
      for (Slot& s : slots) {
        alSourceStop(s.source);
        alSourcei(s.source, AL_BUFFER, 0);
        alDeleteSources(1, &s.source);
      }
      for (auto& [clip, b] : buffers) alDeleteBuffers(1, &b.buffer);
      alcMakeContextCurrent(nullptr);
      alcDestroyContext(context);
    }
    if (device) alcCloseDevice(device);
  }

  void makeCurrent() const {
    if (alcGetCurrentContext() != context) alcMakeContextCurrent(context);
  }

  // Makes the context and the pool of sources; false and `error` when the device refuses.
  bool init(const ALCint* attributes, std::string& error) {
    context = alcCreateContext(device, attributes);
    if (!context || !alcMakeContextCurrent(context)) {
      error = "the sound device refused a context";
      return false;
    }
    const char* label = alcGetString(device, ALC_DEVICE_SPECIFIER);
    name = label ? label : "OpenAL device";
    // Direction and distance attenuation come worked out from the audio system.
    alDistanceModel(AL_NONE);
    // Clears any earlier error, so that the check in the loop sees only what alGenSources reports.
    alGetError();
    for (int i = 0; i < kMaxVoices; ++i) {
      ALuint source = 0;
      alGenSources(1, &source);
      // A device may offer fewer than kMaxVoices sources; the pool then stays smaller, and only an
      // empty one counts as a failure.
      if (alGetError() != AL_NO_ERROR) break;
      alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
      alSourcef(source, AL_ROLLOFF_FACTOR, 0);
      slots.push_back(Slot{source, 0, nullptr});
    }
    if (slots.empty()) {
      error = "the sound device gave no sources";
      return false;
    }
    return true;
  }

  // The slot index is the id modulo kMaxVoices, and the slot must still carry that very id. An id
  // kept after its voice ended therefore finds nothing, even when the slot is playing something
  // else by then.
  Slot* find(VoiceId voice) {
    if (voice == 0) return nullptr;
    const size_t index = static_cast<size_t>(voice % kMaxVoices);
    if (index >= slots.size() || slots[index].voice != voice) return nullptr;
    return &slots[index];
  }

  // Buffers are keyed by the clip's address, which a new clip may get after an old one is freed,
  // so a hit counts only if the weak pointer still locks to this very clip. Gives 0 when the
  // upload fails.
  ALuint bufferFor(const std::shared_ptr<AudioClip>& clip) {
    auto it = buffers.find(clip.get());
    if (it != buffers.end() && it->second.clip.lock() == clip) return it->second.buffer;
    if (it != buffers.end()) {
      // An earlier clip at the same address is gone; no source holds its buffer any more.
      alDeleteBuffers(1, &it->second.buffer);
      buffers.erase(it);
    }
    ALuint buffer = 0;
    alGetError();
    alGenBuffers(1, &buffer);
    const auto& samples = clip->samples();
    alBufferData(buffer, clip->channels() == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, samples.data(),
                 static_cast<ALsizei>(samples.size() * sizeof(int16_t)), clip->sampleRate());
    if (alGetError() != AL_NO_ERROR) {
      alDeleteBuffers(1, &buffer);
      return 0;
    }
    buffers[clip.get()] = Buffer{clip, buffer};
    return buffer;
  }

  // The stop comes first because OpenAL refuses to change the buffer of a playing source. The clip
  // is let go last: once it expires its buffer may be deleted, and by then no source may hold it.
  void release(Slot& s) {
    alSourceStop(s.source);
    alSourcei(s.source, AL_BUFFER, 0);
    s.voice = 0;
    s.clip.reset();
  }

  static void apply(const Slot& s, const VoiceSettings& v) {
    alSourcef(s.source, AL_GAIN, v.gain);
    alSourcef(s.source, AL_PITCH, v.pitch);
    alSourcei(s.source, AL_LOOPING, v.loop ? AL_TRUE : AL_FALSE);
    // Engine axes are left-handed with z forward; OpenAL's are right-handed with -z forward.
    alSource3f(s.source, AL_POSITION, v.direction.x, v.direction.y, -v.direction.z);
  }
};

OpenAlBackend::OpenAlBackend(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
OpenAlBackend::~OpenAlBackend() = default;

std::unique_ptr<OpenAlBackend> OpenAlBackend::openDevice(std::string& error) {
  auto impl = std::make_unique<Impl>();
  impl->device = alcOpenDevice(nullptr);
  if (!impl->device) {
    error = "no sound device could be opened";
    return nullptr;
  }
  if (!impl->init(nullptr, error)) return nullptr;
  return std::unique_ptr<OpenAlBackend>(new OpenAlBackend(std::move(impl)));
}

std::unique_ptr<OpenAlBackend> OpenAlBackend::openLoopback(int sampleRate, int channels, std::string& error) {
  if (channels != 2 && channels != 4) {
    error = "the loopback device mixes 2 or 4 channels, not " + std::to_string(channels);
    return nullptr;
  }
  const ALCint layout = channels == 4 ? ALC_QUAD_SOFT : ALC_STEREO_SOFT;
  if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback")) {
    error = "the OpenAL library has no loopback device (ALC_SOFT_loopback)";
    return nullptr;
  }
  // These functions belong to an extension, so they are looked up at run time, and each pointer is
  // checked before use.
  auto openLoop =
      reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
  auto supported =
      reinterpret_cast<LPALCISRENDERFORMATSUPPORTEDSOFT>(alcGetProcAddress(nullptr, "alcIsRenderFormatSupportedSOFT"));
  auto impl = std::make_unique<Impl>();
  impl->renderSamples = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
  if (!openLoop || !supported || !impl->renderSamples) {
    error = "the OpenAL library lacks the loopback functions";
    return nullptr;
  }
  impl->device = openLoop(nullptr);
  if (!impl->device) {
    error = "the loopback device could not be opened";
    return nullptr;
  }
  if (!supported(impl->device, sampleRate, layout, ALC_FLOAT_SOFT)) {
    error = "the loopback device cannot mix " + std::to_string(channels) + " float channels at " +
            std::to_string(sampleRate) + " Hz";
    return nullptr;
  }
  impl->channels = channels;
  // Plain panning (no head-related filters), so that what is rendered is predictable.
  const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT,
                               layout,
                               ALC_FORMAT_TYPE_SOFT,
                               ALC_FLOAT_SOFT,
                               ALC_FREQUENCY,
                               sampleRate,
                               ALC_HRTF_SOFT,
                               ALC_FALSE,
                               0};
  if (!impl->init(attributes, error)) return nullptr;
  return std::unique_ptr<OpenAlBackend>(new OpenAlBackend(std::move(impl)));
}

VoiceId OpenAlBackend::start(const std::shared_ptr<AudioClip>& clip, const VoiceSettings& settings, float offset) {
  if (!clip || !clip->hasSamples() || clip->frames() == 0) return 0;
  impl_->makeCurrent();
  size_t index = 0;
  while (index < impl_->slots.size() && impl_->slots[index].voice != 0) ++index;
  if (index == impl_->slots.size()) return 0;
  const ALuint buffer = impl_->bufferFor(clip);
  if (!buffer) return 0;
  Impl::Slot& s = impl_->slots[index];
  // The serial is raised before use, so no id is the 0 that means no voice, and a reused slot gets
  // a new id. Were kMaxVoices 32, the first voice, in slot 0, would get 32 and the second, in slot
  // 1, 2 * 32 + 1 = 65.
  s.voice = ++impl_->serial * kMaxVoices + index;
  s.clip = clip;
  alSourcei(s.source, AL_BUFFER, static_cast<ALint>(buffer));
  Impl::apply(s, settings);
  // An offset outside the clip is ignored, and the voice plays from the beginning.
  if (offset > 0 && offset < clip->length()) alSourcef(s.source, AL_SEC_OFFSET, offset);
  alSourcePlay(s.source);
  return s.voice;
}

void OpenAlBackend::update(VoiceId voice, const VoiceSettings& settings) {
  impl_->makeCurrent();
  if (Impl::Slot* s = impl_->find(voice)) Impl::apply(*s, settings);
}

void OpenAlBackend::stop(VoiceId voice) {
  impl_->makeCurrent();
  if (Impl::Slot* s = impl_->find(voice)) impl_->release(*s);
}

bool OpenAlBackend::playing(VoiceId voice) const {
  impl_->makeCurrent();
  Impl::Slot* s = impl_->find(voice);
  if (!s) return false;
  ALint state = AL_STOPPED;
  alGetSourcei(s->source, AL_SOURCE_STATE, &state);
  return state == AL_PLAYING;
}

float OpenAlBackend::time(VoiceId voice) const {
  // A true answer also means that the context is current and that find succeeds, so its result is
  // used below without a check.
  if (!playing(voice)) return 0;
  ALfloat seconds = 0;
  alGetSourcef(impl_->find(voice)->source, AL_SEC_OFFSET, &seconds);
  return seconds;
}

void OpenAlBackend::seek(VoiceId voice, float seconds) {
  impl_->makeCurrent();
  Impl::Slot* s = impl_->find(voice);
  // A position outside the clip leaves the voice where it is rather than being clamped.
  if (!s || seconds < 0 || seconds >= s->clip->length()) return;
  alSourcef(s->source, AL_SEC_OFFSET, seconds);
}

void OpenAlBackend::setListenerGain(float gain) {
  impl_->makeCurrent();
  alListenerf(AL_GAIN, gain);
}

// The time step goes unused, as the device itself moves the sources on. Slots are freed before the
// buffers are looked through, because a slot may hold the last reference to a clip, whose buffer
// can then go in the same call.
void OpenAlBackend::advance(float) {
  impl_->makeCurrent();
  for (Impl::Slot& s : impl_->slots) {
    if (s.voice == 0) continue;
    ALint state = AL_STOPPED;
    alGetSourcei(s.source, AL_SOURCE_STATE, &state);
    if (state != AL_PLAYING) impl_->release(s);
  }
  for (auto it = impl_->buffers.begin(); it != impl_->buffers.end();) {
    if (it->second.clip.expired()) {
      alDeleteBuffers(1, &it->second.buffer);
      it = impl_->buffers.erase(it);
    } else {
      ++it;
    }
  }
}

void OpenAlBackend::render(float* out, int frames) {
  // Only openLoopback sets renderSamples; an ordinary device gives silence here, 256 frames of 2
  // channels filling 512 floats.
  if (!impl_->renderSamples) {
    std::fill(out, out + static_cast<size_t>(frames) * static_cast<size_t>(impl_->channels), 0.0f);
    return;
  }
  impl_->makeCurrent();
  impl_->renderSamples(impl_->device, out, frames);
}

const std::string& OpenAlBackend::deviceName() const { return impl_->name; }

}  // namespace engine

/*
 * Registers the sound components and sets up the systems they play through.
 */
#include "engine/audio/audio_components.h"

#include "engine/audio/audio_library.h"
#include "engine/audio/audio_listener.h"
#include "engine/audio/audio_source.h"
#include "engine/audio/audio_system.h"

namespace engine {

void registerAudioComponents(TypeRegistry& types) {
  types.add<AudioSource>("AudioSource");
  types.add<AudioListener>("AudioListener");
}

AudioSystem& addAudioSystems(Engine& engine, bool headless) {
  // The library goes in explicitly, since audioLibrary() would otherwise make one that reads
  // headers only, leaving a device run without samples.
  if (!engine.system<AudioLibrary>()) engine.addSystem(std::make_unique<AudioLibrary>(engine, !headless));
  if (auto* sys = engine.system<AudioSystem>()) return *sys;
  return engine.addSystem(headless ? AudioSystem::headless(engine) : AudioSystem::withDevice(engine));
}

}  // namespace engine

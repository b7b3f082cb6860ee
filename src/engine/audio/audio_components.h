#pragma once
// The audio module's component types and the platform pieces a run adds for sound.

namespace engine {

class AudioSystem;
class Engine;
class TypeRegistry;

// Registers AudioSource and AudioListener by their scene names.
void registerAudioComponents(TypeRegistry& types);
// Adds the audio library and the audio system, unless the engine has them already. Headless runs
// open no sound device and read only the sound files' headers; otherwise the sound device plays,
// or (with no sound card) the headless system takes over and a log line says so. Add them before
// the first scene loads.
AudioSystem& addAudioSystems(Engine& engine, bool headless);

}  // namespace engine

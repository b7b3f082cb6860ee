#pragma once
// The engine's own component types and the platform pieces every run has.

namespace engine {

class Engine;
class TypeRegistry;

// Registers the engine's component types (UI, rendering, audio, physics, animation) by their scene
// names.
void registerEngineComponents(TypeRegistry& types);
// Adds the platform pieces every run has: on-screen UI events, textures, sound and animation. Headless runs
// decode no textures and open no sound device.
void addPlatformSystems(Engine& engine, bool headless);

}  // namespace engine

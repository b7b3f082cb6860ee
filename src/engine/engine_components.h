#pragma once
// The engine's own component types and the platform pieces every run has.

namespace engine {

class Engine;
class TypeRegistry;

// Registers the engine's component types (UI, rendering, audio, physics) by their scene names.
void registerEngineComponents(TypeRegistry& types);
// Adds the platform pieces that need no window or sound device: on-screen UI events, textures
// (decoded only when `headless` is false).
void addHeadlessSystems(Engine& engine, bool headless);

}  // namespace engine

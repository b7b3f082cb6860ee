#pragma once
// Draws each frame on OpenGL 3.3: the sky (or the camera's clear colour), the opaque meshes lit
// by the sun with ambient light and linear fog, the transparent meshes from far to near, the
// on-screen UI, and at the end of the frame what the GUI pass drew.
//
// The renderer needs a current OpenGL context with its functions loaded (gl::load); make it
// with `create` and add it to the engine. Before the context goes, call `shutdown`: it frees
// what the renderer put on the GPU, and from then on it draws nothing.

#include <memory>
#include <string>

#include "engine/core/engine.h"

namespace engine {

class Light;
class MeshRenderer;
class RenderSettings;

class Renderer : public System {
 public:
  // Counts of the last frame, for tests and the frame-time overlay.
  struct Stats {
    int meshesDrawn = 0;
    int meshesCulled = 0;
    int uiDrawCalls = 0;
    int uiQuads = 0;
  };

  // Builds the shaders and installs the GUI painter; null and `error` when the context cannot
  // run them.
  static std::unique_ptr<Renderer> create(Engine& engine, std::string& error);
  ~Renderer() override;

  void render() override;
  void frameEnd() override;
  void shutdown();

  const Stats& stats() const { return stats_; }

  // Components list themselves while they are active and enabled.
  void track(MeshRenderer& r);
  void untrack(MeshRenderer& r);
  void track(Light& l);
  void untrack(Light& l);
  void track(RenderSettings& s);
  void untrack(RenderSettings& s);

 private:
  struct Impl;
  explicit Renderer(Engine& engine);

  Engine& engine_;
  std::unique_ptr<Impl> impl_;
  Stats stats_;
};

}  // namespace engine

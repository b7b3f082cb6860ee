#pragma once
// Draws each frame on OpenGL 3.3 core or OpenGL ES 3.0 (the same shaders): the opaque meshes lit
// by the sun with ambient light and linear fog, the sky (or the camera's clear colour) where they
// leave the screen empty, soft blob shadows under what moves, the transparent meshes from far to
// near, the on-screen UI, and at the end of the frame what the GUI pass drew.
//
// What is drawn: every mesh renderer whose box, placed by its transform, lies in the main
// camera's view volume, which ends at the camera's far clip or, with fog, at the fog's end.
// Static renderers are merged into batches per cell (see StaticBatches) once a scene's objects
// are created; the others are drawn in one instanced draw per mesh and look (texture, lighting,
// sides, mirroring), so the copies of one car or one key cost a single draw call between them.
// A blob shadow lies under every object with a rigid body or a ShadowCaster; with the shadow map
// (Options::shadowMap) those objects near what the camera looks at cast their own shapes instead.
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
  // Counts of the last whole frame (scripts read them through RenderStats).
  struct Stats {
    int worldDrawCalls = 0;  // meshes, batches, shadows and the sky
    int uiDrawCalls = 0;     // the on-screen UI and the GUI pass
    int triangles = 0;       // of the world and the UI
    int objectsDrawn = 0;    // mesh renderers drawn, merged or not
    int objectsCulled = 0;   // mesh renderers left out: outside the view or beyond the far distance
    int mergedObjects = 0;   // of those drawn, the ones drawn in static batches
    int shadows = 0;         // blob shadows drawn, or casters drawn into the shadow map
    int uiQuads = 0;
    int drawCalls() const { return worldDrawCalls + uiDrawCalls; }
  };

  // What the renderer may do to save work; all on by default. Switching one changes how a frame is
  // drawn, never what it shows (tests compare the pictures); only the kind of shadow is a look.
  struct Options {
    bool culling = true;
    bool staticBatching = true;
    bool instancing = true;
    bool shadows = true;
    // The shadows from a small depth map of the sun's view around what the camera looks at (the
    // ground and other receivers are darkened where a caster hides the sun) in place of blobs.
    bool shadowMap = false;
  };

  // Builds the shaders and installs the GUI painter; null and `error` when the context cannot
  // run them.
  static std::unique_ptr<Renderer> create(Engine& engine, std::string& error);
  ~Renderer() override;

  void render() override;
  void frameEnd() override;
  void shutdown();

  const Stats& stats() const { return published_; }
  const Options& options() const { return options_; }
  // Takes effect with the next frame (static batches are built again).
  void setOptions(const Options& o);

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
  Stats stats_;      // of the frame being drawn
  Stats published_;  // of the last frame drawn to its end
  Options options_;
};

}  // namespace engine

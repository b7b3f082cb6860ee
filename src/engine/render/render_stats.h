#pragma once
// The renderer's counts of the last frame, for scripts (`print RenderStats.drawCalls`) and for a
// debug overlay that F3 shows and hides. The windowed game keeps one on an object named
// "RenderStats" across scene loads; without a renderer (headless) every count reads 0. It also
// shows how long the last frame's physics steps took (`physicsMs`).

#include "engine/core/engine.h"

namespace engine {

class RenderStats : public Component {
 public:
  // Shown at the top left of the screen.
  bool overlay = false;

  static void describe(TypeBuilder<RenderStats>& t);
  void onFrame() override;
  void onGui(Gui& gui) override;
};

}  // namespace engine

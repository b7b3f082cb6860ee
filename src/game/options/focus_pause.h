#pragma once
// Pauses the ride as its pause button does when the player looks away: the window loses the
// focus (or is minimised) or a game controller is unplugged. The pause panel shows, with a line
// saying why; only the player resumes. A ride already standing still (paused, or frozen by an
// empty tank, which only its refill may resume) and a ride on its way out are left alone.

#include <string>

#include "engine/core/engine.h"
#include "engine/ui/widgets.h"
#include "game/flow/game_manager.h"

namespace game {

class FocusPause : public engine::Component {
 public:
  engine::Ref<GameManager> gameManager;
  engine::Ref<engine::Object> pausePanel;
  engine::Ref<engine::Text> reason;  // on the pause panel; empty when the pause button paused
  std::string focusLostText = "Paused because the window lost focus";
  std::string gamepadLostText = "Paused because the controller was unplugged";

  static void describe(engine::TypeBuilder<FocusPause>& t) {
    t.field("gameManager", &FocusPause::gameManager)
        .field("pausePanel", &FocusPause::pausePanel)
        .field("reason", &FocusPause::reason)
        .field("focusLostText", &FocusPause::focusLostText)
        .field("gamepadLostText", &FocusPause::gamepadLostText);
  }
  void onFrame() override;
};

}  // namespace game

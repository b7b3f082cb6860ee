#include "game/options/focus_pause.h"

namespace game {

void FocusPause::onFrame() {
  // A pause the button made says nothing of a window or a controller.
  if (reason && pausePanel && !pausePanel->activeSelf()) reason->text.clear();
  const engine::Input& in = engine().input();
  const bool focus = in.focusLostThisFrame(), pad = in.gamepadDisconnectedThisFrame();
  if (!focus && !pad) return;
  if (engine().time().timeScale() <= 0) return;
  if (gameManager->loadingPanel && gameManager->loadingPanel->activeInHierarchy()) return;
  gameManager->Pause(true);
  pausePanel->setActive(true);
  const std::string& why = focus ? focusLostText : gamepadLostText;
  if (reason) reason->text = why;
  engine().log().info(why);
}

}  // namespace game

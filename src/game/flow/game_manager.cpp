/*
 * Carries out the scene's buttons by name: two of them leave through a shared sequence that shows
 * the loading panel before loading, while a restart reloads the active scene at once.
 */
#include "game/flow/game_manager.h"

#include "game/ads/ad_service.h"

namespace game {

void GameManager::onStart() {
  Pause(false);
  loadingPanel->setActive(false);
}

void GameManager::Pause(bool state) {
  engine().time().setTimeScale(state ? 0.0f : 1.0f);
  engine().setListenerVolume(state ? 0.0f : 1.0f);
}

void GameManager::MainMenuButton(const std::string& btnName) {
  if (btnName == "MainMenu") {
    startSequence(BackWait());
  } else if (btnName == "Restart") {
    if (interstitialReady(engine())) adService(engine())->ShowInterstitial();
    engine().log().info("Ad Showwwwwwwwwwwwwwww Restartttttt");
    // This path does not unpause; the reloaded scene's own onStart does.
    engine().loadScene(engine().activeScene()->buildIndex());
  } else if (btnName == "GamePlay") {
    startSequence(MainPlay());
  }
}

engine::Sequence GameManager::MainPlay() { return leaveFor("GamePlay"); }
engine::Sequence GameManager::BackWait() { return leaveFor("Menu"); }

// The name is taken by value because the coroutine still needs it after the wait.
engine::Sequence GameManager::leaveFor(std::string scene) {
  // Time runs again first, so that the wait also ends when called from the paused ride.
  Pause(false);
  loadingPanel->setActive(true);
  co_await engine::waitSeconds(2);
  engine().loadScene(scene);
}

}  // namespace game

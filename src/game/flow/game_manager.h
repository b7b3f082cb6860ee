#pragma once
// The menu actions of the garage and the ride: start a ride, pause and resume, back to the
// main menu, restart. Every scene that carries it starts at normal speed with sound.

#include <string>

#include "engine/core/engine.h"

namespace game {

class GameManager : public engine::Component {
 public:
  engine::Ref<engine::Object> loadingPanel;

  static void describe(engine::TypeBuilder<GameManager>& t) {
    t.field("loadingPanel", &GameManager::loadingPanel)
        .method("Pause", &GameManager::Pause)
        .method("MainMenuButton", &GameManager::MainMenuButton);
  }
  void onStart() override;
  void Pause(bool state);
  void MainMenuButton(const std::string& btnName);
  engine::Sequence MainPlay();
  engine::Sequence BackWait();

 private:
  engine::Sequence leaveFor(std::string scene);
};

}  // namespace game

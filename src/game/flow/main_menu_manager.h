#pragma once
// The main menu: keeps the screen on, asks for an interstitial, shows the privacy-options
// button when the consent module wants it, and leaves for the garage or the app store.

#include <string>

#include "engine/audio/audio_source.h"
#include "engine/core/engine.h"

namespace game {

class MainMenuManager : public engine::Component {
 public:
  engine::Ref<engine::Object> menu;            // loading panel
  engine::Ref<engine::Object> privcy_options;  // the privacy-options button
  engine::Ref<engine::AudioSource> MainSound;  // found on creation
  engine::Ref<engine::AudioSource> PlayButtonSound;

  static void describe(engine::TypeBuilder<MainMenuManager>& t) {
    t.field("menu", &MainMenuManager::menu)
        .field("privcy_options", &MainMenuManager::privcy_options)
        .property("MainSound", &MainMenuManager::MainSound)
        .field("PlayButtonSound", &MainMenuManager::PlayButtonSound)
        .method("MainMenuButton", &MainMenuManager::MainMenuButton)
        .method("ShowPrivacyOptionsForm", &MainMenuManager::ShowPrivacyOptionsForm);
  }
  void onCreate() override;
  void onStart() override;
  void MainMenuButton(const std::string& btnName);
  void ShowPrivacyOptionsForm();
  engine::Sequence MainPlay();
};

// The app store's developer page for the maker's other games.
std::string developerPageUrl(engine::Engine& engine);

}  // namespace game

/*
 * Runs the main menu: it prepares the sounds, the interstitial and the privacy button, then
 * answers button presses by name. Play goes through a sequence that plays the button sound, lowers
 * the music and loads the bike selection after two seconds.
 */
#include "game/flow/main_menu_manager.h"

#include "engine/core/text.h"
#include "engine/device/device.h"
#include "game/ads/ad_service.h"
#include "game/flow/store_links.h"

namespace game {

void MainMenuManager::onCreate() {
  engine().device().setSleepTimeout(engine::Device::kNeverSleep);
  // Asked for this early so that an ad may have loaded by the time MainPlay checks for one.
  if (!interstitialReady(engine())) {
    if (AdService* ads = adService(engine())) ads->RequestInterstitial();
  }
  engine::Object* mainSound = engine().find("MainSound");
  MainSound = mainSound ? mainSound->getComponent<engine::AudioSource>() : nullptr;
}

void MainMenuManager::onStart() {
  MainSound->setEnabled(true);
  MainSound->volume = 1;
  PlayButtonSound->setEnabled(false);
  ConsentModule* consent = consentModule(engine());
  // Without a consent module this is false, and the privacy button stays hidden.
  const bool required =
      consent && consent->privacyOptionsRequirementStatus() == ConsentModule::PrivacyOptions::Required;
  privcy_options->setActive(required);
  engine().log().info(required ? "Privacy Button On >>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>> "
                               : "Privacy Button Off >>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>> ");
}

void MainMenuManager::MainMenuButton(const std::string& btnName) {
  if (btnName == "Environment") startSequence(MainPlay());
  else if (btnName == "MoreGames") engine().device().openUrl(developerPageUrl(engine()));
}

void MainMenuManager::ShowPrivacyOptionsForm() {
  engine().log().info("Showing privacy options form.");
  ConsentModule* consent = consentModule(engine());
  if (!consent) return;
  engine::Engine* eng = &engine();
  // The callback captures the engine rather than this component, so it does not rely on the menu
  // still existing when the form closes.
  consent->showPrivacyOptionsForm([eng](std::optional<std::string> error) {
    if (error) eng->log().error("Error showing privacy options form with error: " + *error);
  });
}

engine::Sequence MainMenuManager::MainPlay() {
  PlayButtonSound->setEnabled(true);
  PlayButtonSound->play();
  MainSound->volume = 0.1f;
  if (interstitialReady(engine())) adService(engine())->ShowInterstitial();
  engine().log().info("AdLoad****************");
  menu->setActive(true);
  co_await engine::waitSeconds(2);
  engine().loadScene("Selection");
}

std::string developerPageUrl(engine::Engine& engine) {
  // The name is encoded because it may hold spaces or other characters that a URL cannot carry as
  // they are.
  return storeUrl(engine, "/store/apps/developer", engine::percentEncode(developerName(engine)));
}

}  // namespace game

/*
 * Adds the ad commands to a script driver through one extension that picks a handler by the first
 * word. A handler returns true once the line is its own, whether it worked or not, and tells
 * failure only by filling error; false means the line is not one of these. The ad network is
 * looked up again for each line, so a run without one is noticed there and not when the commands
 * are added.
 */
#include "app/ad_script_commands.h"

#include <cmath>
#include <string>
#include <vector>

#include "app/script_driver.h"
#include "engine/core/engine.h"
#include "game/ads/ad_network_system.h"
#include "game/ads/ad_overlay.h"

namespace app {

namespace {

// Returns true so that callers can return it directly: the line was handled, and error says it
// failed.
bool noNetwork(std::string& error) {
  error = "this run has no ad network";
  return true;
}

// `WORDS... [if shown]`: the command's own `n` words, then perhaps the condition.
bool ifShownForm(const std::vector<std::string>& w, size_t n) {
  // With n = 2, four words ending in "if shown" pass and three words fail. Passing also proves
  // that w has at least n words, which lets callers go on to read w[1].
  return w.size() == n || (w.size() == n + 2 && w[n] == "if" && w[n + 1] == "shown");
}

bool consent(engine::Engine& engine, const ScriptDriver::Line& line, std::string& error) {
  const auto& w = line.words;
  if (!ifShownForm(w, 2) || (w[1] != "accept" && w[1] != "decline")) {
    error = "usage: consent accept|decline [if shown]";
    return true;
  }
  // After the form check, four words can only mean that the condition was given.
  const bool onlyIfShown = w.size() == 4;
  game::AdNetworkSystem* ads = game::adNetworkSystem(engine);
  // With the condition, || stops before noNetwork, so error stays untouched and the line passes.
  if (!ads) return onlyIfShown || noNetwork(error);
  const auto showing = ads->overlay().showing();
  const bool formOpen =
      showing == sdk::ads::Presentation::ConsentForm || showing == sdk::ads::Presentation::PrivacyOptionsForm;
  if (!formOpen && onlyIfShown) return true;
  if (!ads->overlay().pressFormButton(w[1] == "accept")) error = "no consent form is open";
  return true;
}

bool ad(engine::Engine& engine, const ScriptDriver::Line& line, std::string& error) {
  const auto& w = line.words;
  if (!ifShownForm(w, 2) || w[1] != "close") {
    error = "usage: ad close [if shown]";
    return true;
  }
  const bool onlyIfShown = w.size() == 4;
  game::AdNetworkSystem* ads = game::adNetworkSystem(engine);
  if (!ads) return onlyIfShown || noNetwork(error);
  const auto view = ads->network().interstitialView();
  if (!view && onlyIfShown) return true;
  if (!view) {
    error = "no interstitial is showing";
  } else if (!view->canClose()) {
    // Rounded up, so 2.3 seconds left reads as 3, and a last fraction of a second does not read as
    // 0.
    error = "the interstitial's close control is not up yet (" +
            std::to_string(static_cast<int>(std::ceil(view->remainingCloseSeconds))) + " s to go)";
  } else if (!ads->overlay().pressClose()) {
    error = "the interstitial's close control did not respond";
  }
  return true;
}

bool expect(engine::Engine& engine, const ScriptDriver::Line& line, std::string& error) {
  const auto& w = line.words;
  if (w.size() < 2 || (w[1] != "adshowing" && w[1] != "banner")) return false;
  game::AdNetworkSystem* ads = game::adNetworkSystem(engine);
  if (!ads) return noNetwork(error);
  // Any other word count leaves want empty, which matches no choice below and ends in the usage
  // text.
  const std::string want = w.size() == 3 ? w[2] : "";
  if (w[1] == "adshowing") {
    if (want != "true" && want != "false") {
      error = "usage: expect adshowing true|false";
      return true;
    }
    const bool showing = ads->network().isInterstitialShowing();
    if (showing != (want == "true")) error = showing ? "an interstitial is showing" : "no interstitial is showing";
    return true;
  }
  if (want != "shown" && want != "hidden" && want != "none") {
    error = "usage: expect banner shown|hidden|none";
    return true;
  }
  const auto banners = ads->network().banners(ads->screen());
  bool visible = false;
  for (const auto& b : banners) visible = visible || b.visible;
  // One visible banner is enough: two banners with one visible give shown, with neither visible
  // hidden.
  const std::string now = banners.empty() ? "none" : (visible ? "shown" : "hidden");
  if (now != want) error = "the banner is " + now;
  return true;
}

}  // namespace

void addAdScriptCommands(ScriptDriver& driver, engine::Engine& engine) {
  // The extension keeps this pointer, so the engine must outlive the driver's use of it.
  engine::Engine* eng = &engine;
  driver.addExtension([eng](const ScriptDriver::Line& line, std::string& error) {
    const std::string& cmd = line.words.at(0);
    if (cmd == "consent") return consent(*eng, line, error);
    if (cmd == "ad") return ad(*eng, line, error);
    if (cmd == "expect") return expect(*eng, line, error);
    return false;
  });
}

}  // namespace app

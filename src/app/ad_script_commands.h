#pragma once
// Script commands for the ad network:
//   consent accept | consent decline   answer the open consent (or privacy-options) form
//   ad close                           close the showing interstitial once its close control is up
//   ... if shown                       either of the two, passing when nothing of the kind is shown
//   expect adshowing true|false        whether an interstitial is on screen
//   expect banner shown|hidden|none    shown: a banner is on screen; hidden: banners exist but none
//                                      is on screen (hidden, still loading, or failed); none: no banner

namespace engine {
class Engine;
}

namespace app {

class ScriptDriver;

void addAdScriptCommands(ScriptDriver& driver, engine::Engine& engine);

}  // namespace app

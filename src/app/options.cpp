#include "app/options.h"

#include <CLI/CLI.hpp>

namespace app {

std::optional<int> parseOptions(int argc, char** argv, Options& o) {
  CLI::App cli{"Torquetown: ride a motorbike through a city, jump, collect keys and race the fuel bar."};
  cli.add_flag("--headless", o.headless, "Run without a window or sound device, with a fixed frame time of 1/60 s");
  cli.add_option("--script", o.script, "Drive the run from a script file (see the README for its commands)")
      ->check(CLI::ExistingFile);
  cli.add_option("--data-dir", o.dataDir,
                 "Directory for everything the game writes (progress, settings, cache); "
                 "default $XDG_DATA_HOME/torquetown or ~/.local/share/torquetown");
  cli.add_option("--seed", o.seed, "Seed for every random draw (default: 1 headless, else from the clock)");
  cli.add_option("--scene", o.scene, "Start in this scene instead of the splash (e.g. Menu, Selection, GamePlay)");
  cli.add_option("--log", o.logFile, "Write the game log to this file (default: torquetown.log in the data directory)");
  cli.add_option("--assets", o.assetDir, "Directory of the game's data (scenes, sounds, fonts)");
  std::vector<std::string> shots;
  std::vector<double> ats;
  cli.add_option("--screenshot", shots,
                 "Save a picture of the window to this PNG file (repeatable; pair each with --at)");
  cli.add_option("--at", ats, "Game time in seconds at which the matching --screenshot is taken");
  cli.add_option("--width", o.width, "Window width in pixels")->check(CLI::Range(320, 7680));
  cli.add_option("--height", o.height, "Window height in pixels")->check(CLI::Range(240, 4320));
  cli.add_option("--bike", o.bike, "Ride bike 1 to 7 (kept as the chosen bike, as the garage does)")
      ->check(CLI::Range(1, 7));
  cli.add_flag("--fullscreen", o.fullscreen, "Start in fullscreen (F11 toggles)");
  cli.add_option("--ad-consent", o.adConsent, "The player's region for ad consent")
      ->check(CLI::IsMember({"required", "not-required"}));
  cli.add_option("--ad-fill", o.adFill, "Share of ad loads that succeed, 0 to 1")->check(CLI::Range(0.0, 1.0));
  cli.add_option("--ad-latency", o.adLatency, "Seconds an ad load takes")->check(CLI::Range(0.0, 60.0));
  cli.add_flag("--ad-start-fails", o.adStartFails, "Make the ad network's start-up fail");
  try {
    cli.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    return cli.exit(e);
  }
  if (shots.size() != ats.size()) {
    std::fprintf(stderr, "error: give one --at for each --screenshot\n");
    return 2;
  }
  for (size_t i = 0; i < shots.size(); ++i) o.screenshots.push_back({shots[i], ats[i]});
  return std::nullopt;
}

}  // namespace app

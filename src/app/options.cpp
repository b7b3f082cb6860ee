/*
 * Turns the command line into an Options value with CLI11, then checks by hand what the validators
 * given to CLI11 don't cover. Plain options are written straight into the caller's struct, while
 * the seed, the screenshot files and their times first go to local strings and are converted after
 * the parse. The result is empty when the program should go on and an exit code when it should
 * stop, in which case the struct may be partly filled.
 */
#include "app/options.h"

#include <CLI/CLI.hpp>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace app {

namespace {

// Only plain decimal digits: CLI11 would take "-1" round to the top of the range, and an exponent
// or a sign is a slip for a seed that is meant to be typed again.
std::optional<uint64_t> parseSeed(const std::string& s) {
  if (s.empty() || s.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
  uint64_t v = 0;
  const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  // A number past the top of the range, such as 18446744073709551616, passes the digit test but
  // comes back with an error code here.
  if (r.ec != std::errc() || r.ptr != s.data() + s.size()) return std::nullopt;
  return v;
}

// Takes the whole word or nothing: "2.5" gives 2.5, while "2.5s" stops at the s and is refused.
// The finite test is needed because from_chars also reads "inf" and "nan".
std::optional<double> parseSeconds(const std::string& s) {
  double v = 0;
  const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  if (s.empty() || r.ec != std::errc() || r.ptr != s.data() + s.size() || !std::isfinite(v) || v < 0)
    return std::nullopt;
  return v;
}

}  // namespace

std::optional<int> parseOptions(int argc, char** argv, Options& o) {
  CLI::App cli{"Torquetown: ride a motorbike through a city, jump, collect keys and race the fuel bar."};
  cli.add_flag("--headless", o.headless, "Run without a window or sound device, with a fixed frame time of 1/60 s");
  cli.add_option("--script", o.script, "Drive the run from a script file (see the README for its commands)")
      ->check(CLI::ExistingFile);
  cli.add_option("--data-dir", o.dataDir,
                 "Directory for everything the game writes (progress, the options in preferences.json, settings, "
                 "cache); "
                 "default $XDG_DATA_HOME/torquetown or ~/.local/share/torquetown");
  std::string seed;
  cli.add_option("--seed", seed,
                 "Seed for every random draw, 0 to 18446744073709551615 (default: 1 headless, else from the clock)");
  cli.add_option("--scene", o.scene, "Start in this scene instead of the splash (e.g. Menu, Selection, GamePlay)");
  cli.add_option("--log", o.logFile, "Write the game log to this file (default: torquetown.log in the data directory)");
  cli.add_option("--assets", o.assetDir, "Directory of the game's data (scenes, sounds, fonts)");
  std::vector<std::string> shots;
  std::vector<std::string> ats;
  cli.add_option("--screenshot", shots,
                 "Save a picture of the window to this PNG file (repeatable; pair each with --at)");
  cli.add_option("--at", ats, "Game time in seconds (0 or more) at which the matching --screenshot is taken");
  cli.add_option("--width", o.width, "Window width in pixels")->check(CLI::Range(320, 7680));
  cli.add_option("--height", o.height, "Window height in pixels")->check(CLI::Range(240, 4320));
  cli.add_option("--bike", o.bike, "Ride bike 1 to 7 (kept as the chosen bike, as the garage does)")
      ->check(CLI::Range(1, 7));
  cli.add_flag("--fullscreen", o.fullscreen, "Start in fullscreen (F11 toggles)");
  cli.add_flag("--gles", o.gles, "Draw with an OpenGL ES 3.0 context (the phones' renderer) instead of desktop OpenGL");
  cli.add_option("--ad-consent", o.adConsent, "The player's region for ad consent")
      ->check(CLI::IsMember({"required", "not-required"}));
  cli.add_option("--ad-fill", o.adFill, "Share of ad loads that succeed, 0 to 1")->check(CLI::Range(0.0, 1.0));
  cli.add_option("--ad-latency", o.adLatency, "Seconds an ad load takes")->check(CLI::Range(0.0, 60.0));
  cli.add_flag("--ad-start-fails", o.adStartFails, "Make the ad network's start-up fail");
  try {
    cli.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // --help also arrives as a ParseError; exit() prints the help or the error and returns the
    // code to end with, 0 for help.
    return cli.exit(e);
  }
  // Asking for the count, not for an empty string, lets an empty --seed value be reported instead
  // of passing as no seed.
  if (cli.count("--seed") > 0) {
    o.seed = parseSeed(seed);
    if (!o.seed) {
      std::fprintf(stderr, "error: --seed takes a whole number from 0 to 18446744073709551615, not \"%s\"\n",
                   seed.c_str());
      return 2;
    }
  }
  // Files and times pair up by position, the first --at with the first --screenshot, so the loop
  // below may index both lists only once their sizes agree.
  if (shots.size() != ats.size()) {
    std::fprintf(stderr, "error: give one --at for each --screenshot\n");
    return 2;
  }
  for (size_t i = 0; i < shots.size(); ++i) {
    const std::optional<double> at = parseSeconds(ats[i]);
    if (!at) {
      std::fprintf(stderr, "error: --at takes a finite number of seconds, 0 or more, not \"%s\"\n", ats[i].c_str());
      return 2;
    }
    o.screenshots.push_back({shots[i], *at});
  }
  if (!shots.empty() && o.headless) {
    std::fprintf(stderr,
                 "error: --screenshot needs a window: run without --headless (with no display: under xvfb-run, or with "
                 "SDL_VIDEODRIVER=offscreen)\n");
    return 2;
  }
  return std::nullopt;
}

}  // namespace app

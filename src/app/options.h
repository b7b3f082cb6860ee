#pragma once
// The command line of torquetown.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace app {

struct Screenshot {
  std::string file;
  double at = 0;  // game time in seconds
};

struct Options {
  bool headless = false;
  std::string script;
  std::string dataDir;
  std::optional<uint64_t> seed;
  std::string scene;
  std::string logFile;
  std::string assetDir;
  std::vector<Screenshot> screenshots;
  int width = 1280;
  int height = 720;
  bool fullscreen = false;
  // An OpenGL ES 3.0 context, as phones have, instead of desktop OpenGL.
  bool gles = false;
  // The bike to ride, 1 ... 7, stored as the chosen one ("CarNo") before the first scene starts.
  std::optional<int> bike;
  // The local ad network's behaviour for this run.
  std::string adConsent;  // "required" or "not-required"; empty: the settings decide
  std::optional<double> adFill;
  std::optional<double> adLatency;
  bool adStartFails = false;
};

// Parses argv; returns an exit code when the program should stop at once (--help, bad option).
std::optional<int> parseOptions(int argc, char** argv, Options& out);

}  // namespace app

#pragma once
// Sets the game up (data directory, log, progress store, settings, components, platform pieces)
// and runs it: headless with a fixed frame time, or in a window.

#include <filesystem>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/options.h"
#include "app/stop_signals.h"

namespace engine {
class Engine;
}

namespace app {

class ScriptDriver;

class Runner {
 public:
  Runner(Options options, std::ostream& out, std::ostream& err);
  ~Runner();

  // Prepares everything up to the first scene; false (with a message on err) when that fails.
  bool setUp();
  // Runs until the script ends, the demo ends, or the game quits; returns the exit code.
  int run();

  engine::Engine& engine() { return *engine_; }
  const Options& options() const { return options_; }

 private:
  int runScript();
  int runDemo();
  int runWindowed();
  // Runs the driver's commands on fixed frames until they end (0), a check fails (1, with
  // `failure` and the reason on err) or a stop signal arrives; with `endOnQuit` also when the
  // game quits.
  int drive(ScriptDriver& driver, const char* failure, bool endOnQuit);

  Options options_;
  std::ostream& out_;
  std::ostream& err_;
  // Headless runs take Ctrl+C and termination as a request to stop from set-up on, so that the
  // demo's temporary data directory is removed whenever the run ends.
  std::optional<StopSignals> signals_;
  // The demo's own data directory, made when no --data-dir is given; empty otherwise.
  std::filesystem::path tempDataDir_;
  std::unique_ptr<engine::Engine> engine_;
};

// The scene names of a build list (the text of scenes/build.json), by build index; empty, with
// `error` set, when the text is no such list.
std::vector<std::string> parseBuildList(const std::string& text, std::string& error);

// The engine with every component type registered and the headless platform pieces, for tests
// and tools that drive the real scenes. A missing asset folder or a bad build list goes to
// `buildListError` when given, else to the engine's log.
std::unique_ptr<engine::Engine> makeEngine(const std::string& assetDir, bool headless,
                                           std::string* buildListError = nullptr);

}  // namespace app

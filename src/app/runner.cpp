/*
 * Builds the engine, connects it to a data directory, log, settings and progress store, loads the
 * first scene and then drives frames. setUp() must succeed before run() is called, as run() uses
 * the engine without a check. In a headless run the script driver decides how many frames come
 * next, and drive() runs them one by one, looking for a stop after each; a windowed run is handed
 * to its own loop. The demo's temporary directory lives as long as the runner.
 */
#include "app/runner.h"

#include <stdlib.h>  // NOLINT(modernize-deprecated-headers): mkdtemp is POSIX, not part of <cstdlib>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <system_error>

#include "app/ad_script_commands.h"
#include "app/ad_setup.h"
#include "app/demo.h"
#include "app/script_driver.h"
#include "app/stop_signals.h"
#include "app/windowed.h"
#include "engine/core/engine.h"
#include "engine/core/json_text.h"
#include "engine/core/progress_store.h"
#include "engine/core/text.h"
#include "engine/device/device.h"
#include "engine/engine_components.h"
#include "game/game.h"
#include "game/options/preferences_service.h"
#include "sdk/sdk.h"

namespace app {

namespace {

constexpr float kHeadlessFrameTime = 1.0f / 60.0f;

std::vector<std::string> readBuildList(const std::filesystem::path& assetDir, std::string& error) {
  std::error_code ec;
  if (!std::filesystem::is_directory(assetDir, ec)) {
    error = "the asset folder " + assetDir.string() + " does not exist (--assets names it)";
    return {};
  }
  const std::filesystem::path file = assetDir / "scenes" / "build.json";
  if (!std::filesystem::exists(file, ec)) {
    error = "the build list " + file.string() + " is missing";
    return {};
  }
  const std::optional<std::string> text = engine::readFile(file);
  if (!text) {
    error = "cannot read the build list " + file.string();
    return {};
  }
  return parseBuildList(*text, error);
}

}  // namespace

// Stops at the first bad entry and returns nothing, so a caller never gets a part of the list. The
// number in the message counts from 0: ["Menu", ""] is reported as scene 1.
std::vector<std::string> parseBuildList(const std::string& text, std::string& error) {
  const std::string shown = "scenes/build.json";
  const std::optional<nlohmann::json> doc = engine::parseJson(text, shown, error);
  if (!doc) return {};
  const auto scenes = doc->is_object() ? doc->find("scenes") : doc->end();
  if (!doc->is_object() || scenes == doc->end() || !scenes->is_array()) {
    error = shown + ": needs a \"scenes\" list of scene names";
    return {};
  }
  std::vector<std::string> out;
  for (const auto& s : *scenes) {
    if (!s.is_string() || s.get<std::string>().empty()) {
      error = shown + ": scene " + std::to_string(out.size()) + " of the list is not a scene name: " + s.dump();
      return {};
    }
    out.push_back(s.get<std::string>());
  }
  if (out.empty()) error = shown + ": the build list names no scene";
  return out;
}

// Returns an engine even when the build list is bad, so the caller has to look at the error. The
// list is read before the engine exists, as the configuration carries it; the error is kept aside
// until there is a log to write it to.
std::unique_ptr<engine::Engine> makeEngine(const std::string& assetDir, bool headless, std::string* buildListError) {
  engine::Engine::Config cfg;
  cfg.assetDir = assetDir;
  std::string error;
  cfg.buildList = readBuildList(cfg.assetDir, error);
  auto eng = std::make_unique<engine::Engine>(cfg);
  if (buildListError) *buildListError = error;
  else if (!error.empty()) eng->log().error(error);
  engine::registerEngineComponents(eng->types());
  sdk::registerComponents(eng->types());
  game::registerComponents(eng->types());
  engine::addPlatformSystems(*eng, headless);
  return eng;
}

Runner::Runner(Options options, std::ostream& out, std::ostream& err)
    : options_(std::move(options)), out_(out), err_(err) {}

// signals_ is a member and outlives this body, so stop signals are still taken as requests while
// the directory is being removed.
Runner::~Runner() {
  // The store and the log file live in the directory: close them before removing it.
  engine_.reset();
  if (!tempDataDir_.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(tempDataDir_, ec);
    if (ec) err_ << "warning: cannot remove the demo's data directory " << tempDataDir_ << ": " << ec.message() << "\n";
  }
}

bool Runner::setUp() {
  if (options_.headless) signals_.emplace();
  std::error_code ec;
  std::filesystem::path dataDir;
  if (!options_.dataDir.empty()) {
    dataDir = options_.dataDir;
  } else if (options_.headless && options_.script.empty()) {
    // The demo plays a newcomer: it starts from nothing and leaves the player's own progress alone.
    std::string pattern = (std::filesystem::temp_directory_path(ec) / "torquetown-demo-XXXXXX").string();
    // mkdtemp replaces the X's in the buffer itself, so afterwards the pattern is the name of the
    // new directory. tempDataDir_ is set only after that worked: the destructor deletes whatever
    // it names, and must not reach a directory given by the player.
    if (ec || !mkdtemp(pattern.data())) {
      err_ << "error: cannot make a temporary data directory for the demo: "
           << (ec ? ec.message() : std::generic_category().message(errno)) << "\n";
      return false;
    }
    tempDataDir_ = dataDir = pattern;
  } else {
    dataDir = engine::defaultDataDir();
  }
  // Creating the inner folder makes the data directory itself as well.
  std::filesystem::create_directories(dataDir / "files", ec);
  if (ec) {
    err_ << "error: cannot create the data directory " << dataDir << ": " << ec.message() << "\n";
    return false;
  }
  const std::string assets = options_.assetDir.empty() ? std::string(TT_DEFAULT_ASSET_DIR) : options_.assetDir;
  std::string buildListError;
  engine_ = makeEngine(assets, options_.headless, &buildListError);
  if (!buildListError.empty()) {
    err_ << "error: cannot start: " << buildListError << "\n";
    return false;
  }
  engine::Engine& eng = *engine_;

  // The log: every line to the log file, error lines also to the console.
  const std::string logPath = options_.logFile.empty() ? (dataDir / "torquetown.log").string() : options_.logFile;
  // Shared, because the sink below keeps a copy of the pointer and the stream has to outlive this
  // function.
  auto logFile = std::make_shared<std::ofstream>(logPath, std::ios::trunc);
  if (!*logFile) {
    // A log asked for by name is wanted; without one the run would lose it unseen.
    if (!options_.logFile.empty()) {
      err_ << "error: cannot write the log file " << logPath << ": " << std::generic_category().message(errno) << "\n";
      return false;
    }
    err_ << "warning: cannot write the log file " << logPath << "\n";
  }
  // Flushed line by line, so that lines already logged are in the file even when the run dies.
  // When the default log file could not be opened, errors still reach the console.
  eng.log().addSink([logFile, this](const engine::LogLine& l) {
    if (*logFile) *logFile << (l.level == engine::LogLevel::Error ? "error: " : "") << l.text << "\n" << std::flush;
    if (l.level == engine::LogLevel::Error) err_ << "error: " << l.text << "\n";
  });
  eng.log().setCapture(!options_.script.empty() || options_.headless);

  eng.device().setDataDir(dataDir);
  eng.device().setScreen(options_.width, options_.height, 96);
  eng.device().setQuitHandler([&eng] { eng.requestQuit(); });
  if (options_.headless) {
    eng.device().setUrlHandler([](const std::string&) { return true; });  // recorded only
  } else {
    eng.device().setUrlHandler(engine::openUrlWithDesktop);
  }
  eng.settings().load(eng.assetDir() / "settings.json", dataDir / "settings.json", eng.log());
  // Headless runs without --seed start from the same seed, 1, and so can be repeated; a window
  // takes the clock's tick count.
  eng.random().reseed(options_.seed
                          ? *options_.seed
                          : (options_.headless
                                 ? 1u
                                 : static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count())));
  eng.setStore(engine::ProgressStore::open(dataDir / "progress.db", eng.log()));
  // Beside the progress store, not in the purged persistent data directory.
  eng.addSystem(std::make_unique<game::PreferencesService>(eng, dataDir / "preferences.json")).load();
  // The store has to be open before this write, and the write has to come before the first scene
  // loads.
  if (options_.bike) eng.store().setInt("CarNo", *options_.bike);
  setUpAds(eng, options_);

  const std::string first = options_.scene.empty()
                                ? (eng.config().buildList.empty() ? std::string() : eng.config().buildList.front())
                                : options_.scene;
  if (first.empty() || !eng.loadSceneNow(first)) {
    err_ << "error: cannot start: the first scene \"" << first << "\" did not load\n";
    return false;
  }
  return true;
}

int Runner::run() {
  if (!options_.headless) return runWindowed();
  return options_.script.empty() ? runDemo() : runScript();
}

// Alternates between commands and frames: next() runs lines until one asks for time, "wait 2" say,
// which is 120 frames at 1/60 s. When next() reports the end no further frame runs, so input
// queued after the script's last wait is not played.
int Runner::drive(ScriptDriver& driver, const char* failure, bool endOnQuit) {
  for (;;) {
    const auto status = driver.next();
    if (status == ScriptDriver::Status::Failed) {
      err_ << failure << driver.failure() << "\n";
      return 1;
    }
    if (status == ScriptDriver::Status::Finished) return 0;
    for (int i = 0; i < driver.framesWanted(); ++i) {
      engine_->frame(kHeadlessFrameTime);
      driver.afterFrame();
      // Tested after each frame, so a stop cuts a long wait short and still counts as success. The
      // demo passes false for endOnQuit and plays on when the game asks to quit.
      if (stopSignalled() || (endOnQuit && engine_->quitRequested())) {
        if (endOnQuit) out_ << "the game quit at " << engine::formatFixed(engine_->time().gameTime(), 2) << " s\n";
        return 0;
      }
    }
  }
}

int Runner::runScript() {
  ScriptDriver driver(*engine_, out_);
  addAdScriptCommands(driver, *engine_);
  // Has to be the frame time drive() uses, or the driver would turn seconds into the wrong number
  // of frames.
  driver.setFrameTime(kHeadlessFrameTime);
  std::string error;
  if (!driver.loadFile(options_.script, error)) {
    err_ << "error: " << error << "\n";
    return 2;
  }
  return drive(driver, "script failed: ", true);
}

int Runner::runDemo() {
  engine_->onSceneLoaded([this](engine::Scene& s) {
    out_ << "[" << engine::formatFixed(engine_->time().gameTime(), 2) << " s] scene " << s.name() << "\n";
  });
  out_ << "Torquetown headless demo: a newcomer's first visit.\n";
  if (!tempDataDir_.empty()) out_ << "It keeps its data in a fresh temporary directory, removed at the end.\n";
  // The first scene was loaded in setUp(), before the callback above was registered, so its line
  // is written by hand.
  out_ << "[0.00 s] scene " << engine_->activeScene()->name() << "\n";
  ScriptDriver driver(*engine_, out_);
  addAdScriptCommands(driver, *engine_);
  driver.setFrameTime(kHeadlessFrameTime);
  std::string error;
  if (!driver.loadText(demoScript(), "demo", error)) {
    err_ << "error: " << error << "\n";
    return 2;
  }
  if (const int code = drive(driver, "the demo stopped: ", false); code != 0) return code;
  out_ << "The demo is over.\n";
  return 0;
}

int Runner::runWindowed() { return runWindowedLoop(*engine_, options_, out_, err_); }

}  // namespace app

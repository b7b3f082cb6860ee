#include "app/runner.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>

#include "app/ad_script_commands.h"
#include "app/ad_setup.h"
#include "app/demo.h"
#include "app/script_driver.h"
#include "app/stop_signals.h"
#include "app/windowed.h"
#include "engine/core/engine.h"
#include "engine/core/progress_store.h"
#include "engine/core/text.h"
#include "engine/device/device.h"
#include "engine/engine_components.h"
#include "game/game.h"
#include "sdk/sdk.h"

namespace app {

namespace {

constexpr float kHeadlessFrameTime = 1.0f / 60.0f;

std::vector<std::string> readBuildList(const std::filesystem::path& assetDir, std::string& error) {
  const std::filesystem::path file = assetDir / "scenes" / "build.json";
  const std::optional<std::string> text = engine::readFile(file);
  if (!text) {
    error = "cannot read " + file.string();
    return {};
  }
  return parseBuildList(*text, error);
}

}  // namespace

std::vector<std::string> parseBuildList(const std::string& text, std::string& error) {
  try {
    auto doc = nlohmann::json::parse(text);
    std::vector<std::string> out;
    for (const auto& s : doc.at("scenes")) out.push_back(s.get<std::string>());
    if (out.empty()) error = "the build list names no scene";
    return out;
  } catch (const std::exception& e) {
    error = "scenes/build.json: " + std::string(e.what());
    return {};
  }
}

std::unique_ptr<engine::Engine> makeEngine(const std::string& assetDir, bool headless) {
  engine::Engine::Config cfg;
  cfg.assetDir = assetDir;
  std::string error;
  cfg.buildList = readBuildList(cfg.assetDir, error);
  auto eng = std::make_unique<engine::Engine>(cfg);
  if (!error.empty()) eng->log().error(error);
  engine::registerEngineComponents(eng->types());
  sdk::registerComponents(eng->types());
  game::registerComponents(eng->types());
  engine::addPlatformSystems(*eng, headless);
  return eng;
}

Runner::Runner(Options options, std::ostream& out, std::ostream& err)
    : options_(std::move(options)), out_(out), err_(err) {}

Runner::~Runner() = default;

bool Runner::setUp() {
  std::filesystem::path dataDir =
      options_.dataDir.empty() ? engine::defaultDataDir() : std::filesystem::path(options_.dataDir);
  std::error_code ec;
  std::filesystem::create_directories(dataDir / "files", ec);
  if (ec) {
    err_ << "error: cannot create the data directory " << dataDir << ": " << ec.message() << "\n";
    return false;
  }
  const std::string assets = options_.assetDir.empty() ? std::string(TT_DEFAULT_ASSET_DIR) : options_.assetDir;
  engine_ = makeEngine(assets, options_.headless);
  engine::Engine& eng = *engine_;

  // The log: every line to the log file, error lines also to the console.
  const std::string logPath = options_.logFile.empty() ? (dataDir / "torquetown.log").string() : options_.logFile;
  auto logFile = std::make_shared<std::ofstream>(logPath, std::ios::trunc);
  if (!*logFile) err_ << "warning: cannot write the log file " << logPath << "\n";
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
  eng.random().reseed(options_.seed
                          ? *options_.seed
                          : (options_.headless
                                 ? 1u
                                 : static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count())));
  eng.setStore(engine::ProgressStore::open(dataDir / "progress.db", eng.log()));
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
  StopSignals signals;
  return options_.script.empty() ? runDemo() : runScript();
}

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

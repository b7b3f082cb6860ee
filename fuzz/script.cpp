// Fuzz target: a script for --script, split into lines and words and run command by command
// against a small scene of buttons, a drop-down, a text, an on-screen button and a wheel on a
// ground. Each input starts from a freshly loaded scene and an empty store. A wait or frames
// command that is accepted must ask for the frames it names; at most two of them are run, so a
// long wait costs no time.

#include <cmath>
#include <memory>
#include <sstream>
#include <string>

#include "app/ad_script_commands.h"
#include "app/runner.h"
#include "app/script_driver.h"
#include "engine/core/engine.h"
#include "engine/core/progress_store.h"
#include "fuzz_support.h"

namespace {

constexpr float kFrameTime = 1.0f / 60.0f;

constexpr const char* kScene = R"({"objects": [
  {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
    {"name": "Month", "components": [
      {"type": "UiRect", "sizeDelta": [160, 30]}, {"type": "Image"},
      {"type": "Dropdown", "options": ["Select", "Jan", "Feb", "Mar"]}, {"type": "DropdownStepper"}], "children": [
      {"name": "Caption", "components": [{"type": "UiRect"}, {"type": "Text", "text": "Select"}]}]},
    {"name": "Back", "components": [
      {"type": "UiRect", "anchoredPosition": [-100, 60], "sizeDelta": [80, 40]}, {"type": "Image"},
      {"type": "Button", "onClick": [{"target": "Canvas/Month", "component": "DropdownStepper", "method": "Step", "arg": -1}]}]},
    {"name": "Next", "components": [
      {"type": "UiRect", "anchoredPosition": [100, 60], "sizeDelta": [80, 40]}, {"type": "Image"},
      {"type": "Button", "onClick": [{"target": "Canvas/Month", "component": "DropdownStepper", "method": "Step", "arg": 1}]}]},
    {"name": "Throttle", "components": [
      {"type": "UiRect", "anchorMin": [1, 0], "anchorMax": [1, 0], "pivot": [1, 0], "sizeDelta": [120, 120]},
      {"type": "Image"}, {"type": "OnScreenButton", "buttonName": "race"}]}]},
  {"name": "Wheel", "position": [0, 1, 0], "components": [
    {"type": "RigidBody", "mass": 10}, {"type": "WheelCollider", "radius": 0.3}]},
  {"name": "Ground", "components": [{"type": "BoxCollider", "size": [20, 1, 20]}]}]})";

struct Setup {
  Setup() {
    fuzzing::writeScratchFile("assets/scenes/Fuzz.json", kScene);
    engine = app::makeEngine((fuzzing::scratchDir() / "assets").string(), true);
    engine->device().setDataDir(fuzzing::scratchDir() / "data");
    engine->device().setScreen(1280, 720, 96);
    engine->log().setCapture(true);
  }
  std::unique_ptr<engine::Engine> engine;
};

// What an accepted wait or frames line must ask for; -1 for any other line.
double framesNamed(const std::vector<std::string>& words) {
  if (words.size() < 2 || (words[0] != "wait" && words[0] != "frames")) return -1;
  const double n = std::strtod(words[1].c_str(), nullptr);
  return words[0] == "frames" ? n : std::max(1.0, std::round(n / kFrameTime));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Setup setup;
  engine::Engine& eng = *setup.engine;
  // A frame first ends what the last input left pending (a scene load, objects to free).
  eng.frame(kFrameTime);
  eng.setStore(engine::ProgressStore::inMemory(eng.log()));
  fuzzing::check(eng.loadSceneNow("Fuzz"), "the script's scene does not load");
  eng.frame(kFrameTime);
  eng.log().clearCaptured();

  // The whole text, as --script reads it.
  std::ostringstream out;
  std::string error;
  app::ScriptDriver whole(eng, out);
  if (!whole.loadText(std::string(fuzzing::asText(data, size)), "fuzz.tts", error)) {
    fuzzing::check(!error.empty(), "a script was refused without a reason");
    return 0;
  }

  // Then each line as a script of its own, so every result can be matched with its command.
  std::istringstream lines{std::string(fuzzing::asText(data, size))};
  for (std::string raw; std::getline(lines, raw);) {
    app::ScriptDriver driver(eng, out);
    app::addAdScriptCommands(driver, eng);
    driver.setFrameTime(kFrameTime);
    fuzzing::check(driver.loadText(raw, "fuzz.tts", error), "a line of an accepted script was refused");
    app::ScriptDriver::Line line;
    fuzzing::check(app::splitScriptLine(raw, line, error), "a line of an accepted script does not split");
    const auto status = driver.next();
    if (status == app::ScriptDriver::Status::Failed) {
      fuzzing::check(!driver.failure().empty(), "a script command failed without a reason");
      continue;
    }
    const double wanted = framesNamed(line.words);
    if (wanted >= 0) {
      fuzzing::check(status == app::ScriptDriver::Status::NeedFrames && std::fabs(driver.framesWanted() - wanted) <= 1,
                     "an accepted wait or frames command asks for other frames than it names");
    }
    if (status != app::ScriptDriver::Status::NeedFrames) continue;
    for (int i = 0; i < std::min(driver.framesWanted(), 2); ++i) {
      eng.frame(kFrameTime);
      driver.afterFrame();
    }
  }
  return 0;
}

// The player's options and their file: what a damaged file still gives, the rebinding of keys
// and buttons with their exchange on a clash, and what the options put in force.

#include "game/options/preferences.h"

#include <gmock/gmock.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>

#include "engine/audio/audio_system.h"
#include "engine/core/json_text.h"
#include "engine/input/gamepad_map.h"
#include "game/game_fixture.h"
#include "game/options/controls.h"
#include "game/options/preferences_service.h"

namespace {

namespace fs = std::filesystem;
using game::Preferences;
using testing_support::GameFixture;

// Covers the options from the JSON text through the Preferences value to the engine. fromJson
// starts from the defaults, takes over each entry it can use and lists the others as problems;
// bindKey and bindPad change slots by exchange; the service loads, saves and puts the result in
// force. The fixture makes the service on first use and doesn't load it, so a test can write its
// file first and then call load. Files set aside and error lines are counted to show how damage
// was handled.
class PreferencesFileTest : public GameFixture {
 protected:
  fs::path file() const { return data_.path() / "preferences.json"; }
  // Binary mode keeps the bytes as given, since a later check compares the file set aside with
  // this text exactly.
  void write(const std::string& text) { std::ofstream(file(), std::ios::binary) << text; }
  game::PreferencesService& service() {
    if (!service_) service_ = &eng().addSystem(std::make_unique<game::PreferencesService>(eng(), file()));
    return *service_;
  }
  // Found by the prefix alone, as the rest of the name differs from file to file.
  std::vector<fs::path> asides() const {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(data_.path()))
      if (e.path().filename().string().rfind("preferences.json.damaged-", 0) == 0) out.push_back(e.path());
    return out;
  }
  size_t errorLines() {
    size_t n = 0;
    for (const auto& l : eng().log().lines()) n += l.level == engine::LogLevel::Error;
    return n;
  }
  game::PreferencesService* service_ = nullptr;
};

TEST(PreferencesTest, TheFileHoldsEveryOptionAndReadsBackTheSame) {
  // A field left at its default would compare equal even if the file lost it, so a new option
  // needs some other value here.
  Preferences p;
  p.musicVolume = 35;
  p.effectsVolume = 0;
  game::bindKey(p, "w", "i");
  game::bindPad(p, "FrontBrake", "leftshoulder");
  p.mouseSensitivity = 150;
  p.invertMouseY = true;
  p.touchLayout = game::TouchLayout::Sticks;
  p.controlsSize = 120;
  p.cameraPreset = game::CameraPreset::Far;
  p.fieldOfView = 75;
  p.fullscreen = true;
  p.resolutionScale = 60;
  p.viewDistance = 350;
  p.shadows = false;
  p.vsync = false;
  p.frameRateCap = 120;
  std::vector<std::string> problems;
  const Preferences back = game::fromJson(game::toJson(p), problems);
  EXPECT_THAT(problems, testing::IsEmpty());
  EXPECT_EQ(back, p);
  // Writing and reading the untouched defaults must change nothing either.
  EXPECT_EQ(game::fromJson(game::toJson(Preferences()), problems), Preferences());
}

TEST(PreferencesTest, EachBadEntryKeepsItsDefaultAndIsNamed) {
  struct Case {
    const char* what;
    const char* json;
    std::function<bool(const Preferences&)> read;  // what the entry's neighbours still give
    const char* problem;
  };
  // Most rows pair a bad entry with a good one, to show that the damage stays local: "loud" leaves
  // music at 100 while effects still becomes 30. A value out of range falls back to its default
  // and isn't clamped, so 101 gives 100 because that is the default, and a view distance of 50
  // gives 600. An unknown version is reported, but its entries are still read.
  const Case cases[] = {
      {"a wrong type", R"({"audio": {"music": "loud", "effects": 30}})",
       [](const Preferences& p) { return p.musicVolume == 100 && p.effectsVolume == 30; }, "\"audio.music\""},
      {"a fraction", R"({"audio": {"music": 40.5}, "camera": {"fieldOfView": 70.0}})",
       [](const Preferences& p) { return p.musicVolume == 100 && p.fieldOfView == 70; }, "not a whole number"},
      {"out of range", R"({"audio": {"effects": 101}, "graphics": {"viewDistance": 50, "shadows": false}})",
       [](const Preferences& p) { return p.effectsVolume == 100 && p.viewDistance == 600 && !p.shadows; },
       "out of range (0 to 100)"},
      {"an unknown entry", R"({"audio": {"music": 20, "bass": 3}, "extra": true})",
       [](const Preferences& p) { return p.musicVolume == 20; }, "unknown entry \"audio.bass\""},
      {"an unknown top entry", R"({"extra": {"music": 1}, "audio": {"music": 20}})",
       [](const Preferences& p) { return p.musicVolume == 20; }, "unknown entry \"extra\""},
      {"a group that is no object", R"({"keys": ["w"], "camera": {"distance": "near"}})",
       [](const Preferences& p) { return p.keys == Preferences().keys && p.cameraPreset == game::CameraPreset::Near; },
       "\"keys\" is not an object"},
      {"no such choice", R"({"camera": {"distance": "closer"}, "pointer": {"touchLayout": "sticks"}})",
       [](const Preferences& p) {
         return p.cameraPreset == game::CameraPreset::Normal && p.touchLayout == game::TouchLayout::Sticks;
       },
       "none of near, normal, far"},
      {"a key that is no key", R"({"keys": {"w": "banana", "s": "k"}})",
       [](const Preferences& p) { return p.keys.at("w") == "w" && p.keys.at("s") == "k"; }, "is no key"},
      {"the back key bound", R"({"keys": {"space": "escape"}})",
       [](const Preferences& p) { return p.keys.at("space") == "space"; }, "\"keys.space\""},
      {"the debug view's key bound", R"({"keys": {"q": "f4"}})",
       [](const Preferences& p) { return p.keys.at("q") == "q"; }, "\"keys.q\""},
      {"a key bound twice", R"({"keys": {"a": "k", "d": "k", "s": "a"}})",
       // The second "k" is dropped and "d" keeps its default; "a", freed by the first slot, is free to take.
       [](const Preferences& p) { return p.keys.at("a") == "k" && p.keys.at("d") == "d" && p.keys.at("s") == "a"; },
       "bound twice"},
      {"a default taken by another slot", R"({"keys": {"w": "r"}})",
       [](const Preferences& p) { return p.keys.at("w") == "r" && p.keys.at("r").empty(); }, nullptr},
      {"a controller button that is none", R"({"gamepad": {"race": "trigger", "ESP": "y", "Wheelie": "x"}})",
       [](const Preferences& p) {
         // "trigger" is refused and "race" keeps A. ESP may take Y, Wheelie's default, because
         // Wheelie moves to X in the same file: clashes are judged on the whole group, not entry
         // by entry.
         return p.pad.at("race") == "a" && p.pad.at("ESP") == "y" && p.pad.at("Wheelie") == "x";
       },
       "is no controller button"},
      {"a frame cap not offered", R"({"graphics": {"frameRateCap": 75, "vsync": false}})",
       [](const Preferences& p) { return p.frameRateCap == 0 && !p.vsync; }, "\"graphics.frameRateCap\""},
      {"another version", R"({"version": 2, "audio": {"music": 10}})",
       [](const Preferences& p) { return p.musicVolume == 10; }, "\"version\""},
      {"not an object", R"([1, 2, 3])", [](const Preferences& p) { return p == Preferences(); }, "JSON object"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string error;
    // The text must parse here, as these cases are about wrong content; broken JSON is tested with
    // the file below.
    const auto j = engine::parseJson(c.json, "", error);
    ASSERT_TRUE(j) << error;
    std::vector<std::string> problems;
    const Preferences p = game::fromJson(*j, problems);
    EXPECT_TRUE(c.read(p));
    // A case without a problem text must give no problems at all. Taking another slot's default is
    // such a case: that slot simply ends up empty.
    if (c.problem) EXPECT_THAT(problems, testing::Contains(testing::HasSubstr(c.problem)));
    else EXPECT_THAT(problems, testing::IsEmpty());
    // Whatever the file said, no two slots share a key or a button.
    std::set<std::string> keys, buttons;
    // insert reports false for a key seen before. Empty slots are let through, since several may
    // have no key at once.
    for (const auto& [slot, k] : p.keys) EXPECT_TRUE(k.empty() || keys.insert(k).second) << k;
    for (const auto& [slot, b] : p.pad) EXPECT_TRUE(b.empty() || buttons.insert(b).second) << b;
  }
}

TEST(PreferencesTest, ARebindingHandsTheOldKeyToTheSlotThatHadTheNewOne) {
  Preferences p;
  // takenFrom names the slot that lost the key, and givenBack is the key it got instead. Both are
  // "r" and "w" here because the slots are named after their default keys.
  game::Rebinding r = game::bindKey(p, "w", "r");
  EXPECT_TRUE(r.changed);
  EXPECT_EQ(r.takenFrom, "r");
  EXPECT_EQ(r.givenBack, "w");
  EXPECT_EQ(p.keys.at("w"), "r");
  EXPECT_EQ(p.keys.at("r"), "w");
  r = game::bindKey(p, "w", "r");
  EXPECT_FALSE(r.changed) << "the key it has already";
  // The W slot lets go of R and takes I. The R slot keeps the W it got in the first exchange, so R
  // itself is left over.
  r = game::bindKey(p, "w", "i");
  EXPECT_TRUE(r.takenFrom.empty()) << "a free key takes nothing from anyone";
  // The key map: each slot's key stands for the slot's name, a default no slot has for none.
  const auto map = game::keyMap(p);
  // The map runs from the physical key to the slot name, the opposite way to p.keys.
  EXPECT_EQ(map.at("i"), "w");
  EXPECT_EQ(map.at("w"), "r");
  // The empty entry is needed: without it R would pass through under its own name and still work
  // the "r" slot.
  EXPECT_EQ(map.at("r"), "") << "R, which the W slot gave up for I, is in no slot now";
  // Keys outside the slots have no entry, so Escape keeps its own meaning.
  EXPECT_EQ(map.count("escape"), 0u);
  // With the defaults each slot holds its own key and nothing is left over, which makes one entry
  // per slot.
  EXPECT_EQ(game::keyMap(Preferences()).size(), game::keySlots().size());

  // A controller slot with no button gives none in exchange.
  game::bindPad(p, "FrontBrake", "a");
  // FrontBrake had no button to hand back, so "race", which held A, is left empty.
  EXPECT_EQ(p.pad.at("race"), "");
  const auto bindings = game::padBindings(p);
  EXPECT_THAT(bindings, testing::Contains(engine::Input::PadBinding{"a", "FrontBrake", false}));
  // Start isn't among the slots' buttons, but the list must hold it, or the controller would lose
  // its back key.
  EXPECT_THAT(bindings, testing::Contains(engine::Input::PadBinding{"start", "escape", true}));
  EXPECT_EQ(game::padBindings(Preferences()), engine::defaultPadBindings()) << "the defaults are the engine's";
  p.resetKeys();
  p.resetPad();
  EXPECT_EQ(p, Preferences());
}

TEST_F(PreferencesFileTest, AMissingFileGivesTheDefaultsAndAChangeIsWrittenWhole) {
  service().load();
  EXPECT_EQ(service().prefs(), Preferences());
  // Loading alone writes nothing when there is no file.
  EXPECT_FALSE(fs::exists(file())) << "nothing to keep yet";
  service().update([](Preferences& p) { p.musicVolume = 30; });
  ASSERT_TRUE(service().save());
  // A finished save leaves no temporary file beside the real one.
  EXPECT_FALSE(fs::exists(file().string() + ".tmp"));
  std::string error;
  const auto j = engine::readJsonFile(file(), "", error);
  ASSERT_TRUE(j) << error;
  std::vector<std::string> problems;
  EXPECT_EQ(game::fromJson(*j, problems).musicVolume, 30);
  EXPECT_EQ(errorLines(), 0u);
}

TEST_F(PreferencesFileTest, ADamagedFileIsMovedAsideWithOneLineAndWhatItHeldIsKept) {
  struct Case {
    const char* what;
    const char* text;
    int music;
  };
  // Cut-off text can't be parsed at all, so even its readable 20 is lost and music goes back to
  // 100. The second text parses, so its 20 stays and only the two bad entries fall back. The null
  // text stands for 200 nested arrays, built in the loop.
  const Case cases[] = {
      {"truncated", R"({"audio": {"music": 20, "effe)", 100},
      {"partly valid", R"({"audio": {"music": 20, "effects": "loud"}, "keys": {"w": 5}})", 20},
      {"too deep", nullptr, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The file set aside by the previous case would spoil the count of one below.
    for (const auto& a : asides()) fs::remove(a);
    eng().log().clearCaptured();
    write(c.text ? std::string(c.text) : std::string(200, '[') + std::string(200, ']'));
    // The same service loads again for each case, so the 100 after a case that gave 20 also shows
    // that load starts from the defaults and not from the values in force.
    service().load();
    EXPECT_EQ(service().prefs().musicVolume, c.music);
    EXPECT_EQ(service().prefs().effectsVolume, 100);
    // One line for the whole file, even where two entries are bad.
    EXPECT_EQ(errorLines(), 1u) << logText();
    ASSERT_EQ(asides().size(), 1u) << "kept for a look later";
    std::ifstream aside(asides().front(), std::ios::binary);
    // The file set aside holds the damaged text byte for byte, not a repaired copy.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(aside), {}),
              c.text ? std::string(c.text) : std::string(200, '[') + std::string(200, ']'));
    // What could be read is back in place, and the next launch reads it without a word.
    eng().log().clearCaptured();
    // The first load has put a readable file in place, so this one finds nothing to report and
    // sets nothing aside.
    service().load();
    EXPECT_EQ(service().prefs().musicVolume, c.music);
    EXPECT_EQ(errorLines(), 0u) << logText();
    EXPECT_EQ(asides().size(), 1u);
  }
}

TEST_F(PreferencesFileTest, TheOptionsReachTheKeyMapTheBindingsTheMixAndThePicture) {
  // "race" and Wheelie trade their default buttons here. Neither counts as bound twice, since each
  // button ends up in one slot.
  write(R"({"audio": {"music": 40, "effects": 70}, "keys": {"w": "i"}, "gamepad": {"race": "y", "Wheelie": "a"},
            "graphics": {"fullscreen": true, "resolutionScale": 75, "shadows": false, "vsync": false,
                         "frameRateCap": 60}})");
  service().load();
  auto& audio = *eng().system<engine::AudioSystem>();
  // Stored percentages reach the engine as fractions: 40 becomes 0.4 here, and the resolution
  // scale of 75 becomes 0.75 below.
  EXPECT_FLOAT_EQ(audio.busVolume(engine::AudioBus::Music), 0.4f);
  EXPECT_FLOAT_EQ(audio.busVolume(engine::AudioBus::Effects), 0.7f);
  const engine::GraphicsOptions& g = eng().device().graphics();
  EXPECT_TRUE(g.fullscreen);
  EXPECT_FLOAT_EQ(g.resolutionScale, 0.75f);
  EXPECT_FALSE(g.shadows);
  EXPECT_FALSE(g.vsync);
  EXPECT_EQ(g.frameRateCap, 60);
  EXPECT_THAT(eng().input().padBindings(), testing::Contains(engine::Input::PadBinding{"y", "race", false}));

  engine::Input& in = eng().input();
  in.queueKey("i", true);
  in.queueKey("w", true);
  frames(1);
  EXPECT_TRUE(in.key("w"));
  in.queueKey("i", false);
  frames(1);
  // W is still held at this point, so a true here would mean that it had kept its old job.
  EXPECT_FALSE(in.key("w")) << "the W key itself stands for nothing now";

  // F11 in the window flips the device's choice: it becomes the player's.
  eng().device().graphics().fullscreen = false;
  // The service takes over the device's change while a frame runs; before that the preference
  // still says true.
  frames(1);
  EXPECT_FALSE(service().prefs().fullscreen);
}

}  // namespace

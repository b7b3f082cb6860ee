#pragma once
// The player's options for the whole run: read from preferences.json at start, put in force
// (the key map and the controller bindings of the input model, the mix's two volumes, the
// picture options of the device) at once and after every change, and written back when they
// changed: on the options screen's close and at the end of the run. Components that apply
// options of their own (the ride's camera and controls) compare `revision` each frame.
//
// The file is written as a sibling file renamed over it, so a crash never leaves half of it. A
// file that cannot be read at all, or only in part, is moved aside as
// preferences.json.damaged-<date> with one log line saying what was dropped; what could be
// read is kept and written back at once.

#include <filesystem>
#include <functional>
#include <string>

#include "engine/core/engine.h"
#include "game/options/preferences.h"

namespace game {

class PreferencesService : public engine::System {
 public:
  // An empty path reads and keeps nothing (tests, tools).
  PreferencesService(engine::Engine& engine, std::filesystem::path file);
  ~PreferencesService() override;

  // Reads the file (a missing one gives the defaults) and puts the options in force.
  void load();
  const Preferences& prefs() const { return prefs_; }
  // Changes the options and puts them in force; written at the next save.
  void update(const std::function<void(Preferences&)>& change);
  // Writes the file if anything changed since it was read or written; false (logged) when it
  // cannot be written, and the options are kept for this run.
  bool save();
  uint64_t revision() const { return revision_; }
  const std::filesystem::path& file() const { return file_; }

  // Fullscreen switched by the F11 key is kept as the player's choice.
  void frameEnd() override;

 private:
  void apply();
  bool write(std::string& why) const;

  engine::Engine& engine_;
  std::filesystem::path file_;
  Preferences prefs_;
  uint64_t revision_ = 0;
  bool dirty_ = false;
};

// The engine's preferences, or null (logged once by the caller) when the run has none.
PreferencesService* preferencesService(engine::Engine& engine);

}  // namespace game

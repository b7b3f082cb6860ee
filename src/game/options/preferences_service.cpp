/*
 * Holds one set of preferences in memory and carries it to the input model, the audio mix and the
 * graphics options. Loading, and an update that changes something, both raise the revision and
 * then apply the whole set, so a reader comparing revisions notices either. A dirty flag marks
 * changes not yet tried on disk; the destructor saves a last time.
 */
#include "game/options/preferences_service.h"

#include <fstream>
#include <system_error>

#include "engine/audio/audio_system.h"
#include "engine/core/damaged_file.h"
#include "engine/core/json_text.h"

namespace game {

namespace fs = std::filesystem;

PreferencesService::PreferencesService(engine::Engine& engine, fs::path file)
    : engine_(engine), file_(std::move(file)) {}

PreferencesService::~PreferencesService() { save(); }

PreferencesService* preferencesService(engine::Engine& engine) { return engine.system<PreferencesService>(); }

void PreferencesService::load() {
  prefs_ = Preferences();
  dirty_ = false;
  std::error_code ec;
  // The error_code overload makes a failed query count as a missing file instead of throwing.
  if (!file_.empty() && fs::exists(file_, ec)) {
    const std::string where = "Preferences file " + file_.string();
    std::string error;
    const std::optional<nlohmann::json> doc = engine::readJsonFile(file_, "", error);
    std::vector<std::string> problems;
    // A document that parses can still report problems: then prefs_ holds what was readable. If it
    // does not parse, prefs_ keeps the defaults set above.
    if (doc) prefs_ = fromJson(*doc, problems);
    else problems.push_back(error);
    if (!problems.empty()) {
      // Kept for a look later; what could be read goes back in its place.
      std::string why;
      // This must come before the save below, whose rename would otherwise replace the damaged
      // file.
      const std::optional<fs::path> aside = engine::moveDamagedFileAside(file_, why);
      std::string dropped;
      for (const std::string& p : problems) dropped += (dropped.empty() ? "" : "; ") + p;
      engine_.log().error(where + (doc ? " is partly unreadable (" : " is unreadable (") + dropped + "): " +
                          (doc ? "the rest is kept, those options start from their defaults; "
                               : "the options start from their defaults; ") +
                          (aside ? "the file was moved to " + aside->string() : "the file was left in place: " + why));
      // Without the flag, save would return early and write nothing.
      dirty_ = true;
      save();
    }
  }
  ++revision_;
  apply();
}

// The change runs on a copy, so setting a volume of 80 to 80 again neither raises the revision nor
// causes a write.
void PreferencesService::update(const std::function<void(Preferences&)>& change) {
  Preferences next = prefs_;
  change(next);
  if (next == prefs_) return;
  prefs_ = std::move(next);
  dirty_ = true;
  ++revision_;
  apply();
}

void PreferencesService::apply() {
  engine::Input& in = engine_.input();
  in.setKeyMap(keyMap(prefs_));
  in.setPadBindings(padBindings(prefs_));
  if (auto* audio = engine_.system<engine::AudioSystem>()) {
    // Volumes are percentages: 80 becomes 0.8.
    audio->setBusVolume(engine::AudioBus::Music, static_cast<float>(prefs_.musicVolume) / 100.0f);
    audio->setBusVolume(engine::AudioBus::Effects, static_cast<float>(prefs_.effectsVolume) / 100.0f);
  }
  engine::GraphicsOptions& g = engine_.device().graphics();
  g.fullscreen = prefs_.fullscreen;
  g.vsync = prefs_.vsync;
  g.frameRateCap = prefs_.frameRateCap;
  g.resolutionScale = static_cast<float>(prefs_.resolutionScale) / 100.0f;
  g.shadows = prefs_.shadows;
}

void PreferencesService::frameEnd() {
  const bool fullscreen = engine_.device().graphics().fullscreen;
  // The update applies the same value back to the device, so the two agree again and one switch
  // causes one update.
  if (fullscreen != prefs_.fullscreen) update([fullscreen](Preferences& p) { p.fullscreen = fullscreen; });
}

// True also covers having nothing to write; with an empty path the dirty flag simply stays set.
bool PreferencesService::save() {
  if (!dirty_ || file_.empty()) return true;
  std::string why;
  if (!write(why)) {
    engine_.log().error("Preferences file " + file_.string() + " cannot be written (" + why +
                        "); the options hold for this run only");
    dirty_ = false;  // said once; a later change tries again
    return false;
  }
  dirty_ = false;
  return true;
}

bool PreferencesService::write(std::string& why) const {
  std::error_code ec;
  // A sibling path keeps the rename within one directory.
  fs::path temp = file_;
  temp += ".tmp";
  {
    // The inner block closes the stream before the rename, which some platforms refuse for an open
    // file.
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out << toJson(prefs_).dump(2) << '\n';
    // Flushing brings a late write error into the stream state before it is tested.
    out.flush();
    if (!out) {
      why = "the temporary file " + temp.string() + " cannot be written";
      fs::remove(temp, ec);
      return false;
    }
  }
  fs::rename(temp, file_, ec);
  if (ec) {
    // The message is taken first because the remove below reuses ec.
    why = ec.message();
    fs::remove(temp, ec);
    return false;
  }
  return true;
}

}  // namespace game

#pragma once
// Sounds named by scene files ("engine_idle.wav" under assets/sounds), loaded once and shared.
// Headless runs read only each file's header, so clips know their length but hold no samples.

#include <memory>
#include <string>
#include <unordered_map>

#include "engine/audio/audio_clip.h"
#include "engine/core/engine.h"
#include "engine/core/field_codecs.h"

namespace engine {

class AudioLibrary : public System {
 public:
  AudioLibrary(Engine& engine, bool loadSamples) : engine_(engine), loadSamples_(loadSamples) {}
  // The clip at assets/sounds/<name>, or nullptr and `error`.
  std::shared_ptr<AudioClip> get(const std::string& name, std::string& error);
  bool loadsSamples() const { return loadSamples_; }

 private:
  Engine& engine_;
  bool loadSamples_;
  std::unordered_map<std::string, std::shared_ptr<AudioClip>> cache_;
};

// The audio library of an engine; made on first use (reading headers only) if the app set none.
AudioLibrary& audioLibrary(Engine& engine);

template <>
struct FieldCodec<std::shared_ptr<AudioClip>> {
  static const char* kind() { return "sound"; }
  static void read(std::shared_ptr<AudioClip>& c, const nlohmann::json& j, FieldContext& ctx) {
    if (j.is_null()) {
      c = nullptr;
      return;
    }
    if (!j.is_string()) throw FieldError("expected a sound file name");
    std::string error;
    c = audioLibrary(ctx.engine()).get(j.get<std::string>(), error);
    if (!c) throw FieldError(error);
  }
  static std::string text(const std::shared_ptr<AudioClip>& c) { return c ? c->name() : "null"; }
  static void parse(std::shared_ptr<AudioClip>&, std::string_view) {
    throw FieldError("sounds cannot be set from text");
  }
  static bool equals(const std::shared_ptr<AudioClip>& c, std::string_view s) { return text(c) == s; }
  static void copy(const std::shared_ptr<AudioClip>& from, std::shared_ptr<AudioClip>& to, const CloneRemap&) {
    to = from;
  }
  static Object* target(const std::shared_ptr<AudioClip>&) { return nullptr; }
};

}  // namespace engine

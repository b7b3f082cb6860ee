#pragma once
// The ears of the game: the audio system hears from the first active listener (the main camera
// carries one). Without any, the listener stands at the origin facing forward.

#include "engine/core/engine.h"

namespace engine {

class AudioSystem;

class AudioListener : public Component {
 public:
  AudioListener() = default;
  ~AudioListener() override;
  void onEnable() override;
  void onDisable() override;

 private:
  friend class AudioSystem;
  AudioSystem* system_ = nullptr;  // set while the listener is enabled under an audio system
};

}  // namespace engine

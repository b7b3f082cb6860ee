#pragma once
// Voices the bike beside it: the engine start, an idle loop that rises in pitch and fades with
// engine speed while a high-rpm loop fades in, a clunk at every gear change, and a skid while the
// rear tyre slides or the front wheel is braked hard.

#include <memory>

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_library.h"
#include "engine/audio/audio_source.h"
#include "engine/core/engine.h"
#include "game/bike/bike_controller.h"

namespace game {

class BikeAudio : public engine::Component {
 public:
  engine::Ref<BikeController> linkToBike;
  int lastGear = 0;
  engine::Ref<engine::AudioSource> highRPMAudio;
  engine::Ref<engine::AudioSource> skidSound;
  std::shared_ptr<engine::AudioClip> engineStartSound;
  std::shared_ptr<engine::AudioClip> gearingSound;
  std::shared_ptr<engine::AudioClip> IdleRPM;
  std::shared_ptr<engine::AudioClip> highRPM;
  std::shared_ptr<engine::AudioClip> skid;
  bool isSkidingFront = false, isSkidingRear = false;
  engine::Ref<engine::AudioSource> engineSource;

  static void describe(engine::TypeBuilder<BikeAudio>& t) {
    t.field("linkToBike", &BikeAudio::linkToBike)
        .field("lastGear", &BikeAudio::lastGear)
        .property("highRPMAudio", &BikeAudio::highRPMAudio)
        .property("skidSound", &BikeAudio::skidSound)
        .field("engineStartSound", &BikeAudio::engineStartSound)
        .field("gearingSound", &BikeAudio::gearingSound)
        .field("IdleRPM", &BikeAudio::IdleRPM)
        .field("highRPM", &BikeAudio::highRPM)
        .field("skid", &BikeAudio::skid)
        .field("isSkidingFront", &BikeAudio::isSkidingFront)
        .field("isSkidingRear", &BikeAudio::isSkidingRear)
        .property("engineSource", &BikeAudio::engineSource);
  }

  void onStart() override;
  void onFrame() override;

  // Waits a second of game time, then starts the two engine loops.
  engine::Sequence playEngineWorkSound();
};

}  // namespace game

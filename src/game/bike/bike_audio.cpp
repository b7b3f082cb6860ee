#include "game/bike/bike_audio.h"

#include <cmath>

namespace game {

namespace {

// A source of the bike's own, silent until told to play.
engine::AudioSource& addSource(engine::Object& o, const std::shared_ptr<engine::AudioClip>& clip, bool loop,
                               float pitch, float volume) {
  engine::AudioSource& s = *o.addComponent<engine::AudioSource>();
  s.loop = loop;
  s.playOnCreate = false;
  s.clip = clip;
  s.pitch = pitch;
  s.volume = volume;
  return s;
}

}  // namespace

void BikeAudio::onStart() {
  highRPMAudio = &addSource(object(), highRPM, true, 0, 0);
  skidSound = &addSource(object(), skid, false, 1, 1);
  linkToBike = object().getComponent<BikeController>();
  // The scene's own source comes before the two added above.
  engineSource = object().getComponent<engine::AudioSource>();
  engineSource->playOneShot(engineStartSound);
  startSequence(playEngineWorkSound());
  lastGear = linkToBike->CurrentGear;
}

engine::Sequence BikeAudio::playEngineWorkSound() {
  co_await engine::waitSeconds(1);
  engineSource->clip = IdleRPM;
  engineSource->play();
  highRPMAudio->play();
}

void BikeAudio::onFrame() {
  BikeController& bike = *linkToBike;
  const float r = std::fabs(bike.EngineRPM / bike.MaxEngineRPM);
  engineSource->pitch = r + 1;
  engineSource->volume = 1 - r;
  highRPMAudio->pitch = r;
  highRPMAudio->volume = r;

  // Every frame the key is held, not only on the press.
  if (engine().input().key("r")) {
    engineSource->stop();
    engineSource->pitch = 1;
    engineSource->playOneShot(engineStartSound);
    startSequence(playEngineWorkSound());
  }

  if (bike.CurrentGear != lastGear) {
    engineSource->playOneShot(gearingSound);
    lastGear = bike.CurrentGear;
  }

  // Both rules share one source: starting either restarts it, stopping either silences both.
  const float rearStiffness = bike.coll_rearWheel->sidewaysFriction.stiffness;
  if (rearStiffness < 0.5f && !isSkidingRear && bike.bikeSpeed > 1) {
    skidSound->play();
    isSkidingRear = true;
  } else if ((rearStiffness >= 0.5f && isSkidingRear) || bike.bikeSpeed <= 1) {
    skidSound->stop();
    isSkidingRear = false;
  }

  const float frontBrake = bike.coll_frontWheel->brakeTorque;
  if (frontBrake >= bike.frontBrakePower && !isSkidingFront && bike.bikeSpeed > 1) {
    skidSound->play();
    isSkidingFront = true;
  } else if ((frontBrake < bike.frontBrakePower && isSkidingFront) || bike.bikeSpeed <= 1) {
    skidSound->stop();
    isSkidingFront = false;
  }
}

}  // namespace game

/*
 * Adds up the distance ridden and measures jumps between leaving one street volume and touching
 * the next. Creation and start load the stored values; each physics step then adds distance and,
 * while the measure is on, extends the jump. The trigger handlers switch the measure through two
 * flags: an exit starts it, the first stay call after that ends it. A record is stored during the
 * jump, the distance when the component is disabled.
 */
#include "game/ride/mission_complete.h"

#include "engine/core/format.h"
#include "engine/core/progress_store.h"
#include "game/ride/ride_display.h"

namespace game {

namespace {

std::string twoDecimals(float value) { return engine::formatFixed(value, 2); }

}  // namespace

void missionComplete::onCreate() {
  engine::ProgressStore& store = engine().store();
  distanceTraveled = store.getFloat("DistanceCovered");
  characterSelect = store.getInt("CharacterNo");
  if (characterSelect < 1 || characterSelect > 4) return;  // no choice stored: the scene's riders stay
  const engine::Ref<engine::Object>* riders[] = {&character1, &character2, &character3, &character4};
  // Stored choices count from 1: a 3 shows character3 at index 2 and hides the other three.
  for (int i = 0; i < 4; ++i) ride_display::show(*riders[i], i == characterSelect - 1);
}

void missionComplete::onStart() {
  lastposition = transform().position();
  rb = object().getComponent<engine::RigidBody>();
  bestJump = engine().store().getFloat("height");
  stay = true;
  // With both flags set, the first street contact is handled as a landing, which zeroes the jump
  // value.
  check = true;
  ride_display::show(jumpGameobject, false);
  ride_display::show(recordGameobject, false);
  // The stored records show from the first frame, not only once the bike moves or jumps.
  showDistance();
  showBestJump();
}

void missionComplete::onPhysicsStep() {
  // At a speed of 1 or less lastposition stays put, so slow movement is counted at the next faster
  // step, as a straight line from there.
  if (rb->velocity().magnitude() > 1) {
    const engine::Vec3 here = transform().position();
    distanceTraveled += engine::distance(here, lastposition) / 1000;
    lastposition = here;
    showDistance();
  }
  jumpStep();
}

void missionComplete::jumpStep() {
  if (stay) return;
  ride_display::show(jumpGameobject, true);
  jumpTraveled += engine::distance(transform().position(), positions) / 1000;
  ride_display::write(jumpText, "Jump : " + twoDecimals(jumpTraveled) + " m");
  engine::ProgressStore& store = engine().store();
  if (bestJump < jumpTraveled) {
    store.setFloat("height", jumpTraveled);
    ride_display::write(bestJumpRecordText, " New Record : " + twoDecimals(jumpTraveled) + " m");
    startSequence(RecordWait());
  }
  // Read back after the possible write, so the next step compares with the record just set.
  bestJump = store.getFloat("height");
  engine().log().info("heighttttttttttt" + engine::formatGeneral(bestJump));
  showBestJump();
}

void missionComplete::onTriggerStay(engine::Collider& other) {
  // Stay calls repeat while the bike is on the street; check lets only the first one through, or
  // each would start another Wait.
  if (!other.object().compareTag("Street") || !check) return;
  stay = true;
  check = false;
  jumpTraveled = 0;
  startSequence(Wait());
}

// Leaving one street volume while inside another also starts the measure; the next stay call from
// the other ends it.
void missionComplete::onTriggerExit(engine::Collider& other) {
  if (!other.object().compareTag("Street")) return;
  positions = transform().position();
  stay = false;
  check = true;
  engine().log().info("Eexitttttttttttttttttttttttttt");
}

void missionComplete::onDisable() { engine().store().setFloat("DistanceCovered", distanceTraveled); }

// A new jump within these two seconds is not hidden for long, as jumpStep shows the panel again at
// each step.
engine::Sequence missionComplete::Wait() {
  co_await engine::waitSeconds(2);
  ride_display::show(jumpGameobject, false);
}

engine::Sequence missionComplete::RecordWait() {
  ride_display::show(recordGameobject, true);
  co_await engine::waitSeconds(4);
  ride_display::show(recordGameobject, false);
}

void missionComplete::showDistance() {
  const std::string value = twoDecimals(distanceTraveled);
  ride_display::write(distanceTraveledText, "Distance: " + value + " Km");
  ride_display::write(TotalDistanceText, "Total Distance: " + value + " Km");
}

void missionComplete::showBestJump() {
  ride_display::write(bestjumpText, "Best Jump : " + twoDecimals(bestJump) + " m");
}

}  // namespace game

/*
 * Adds each key the bike touches to the stored count, refreshes the text and shows the sound
 * object for one second.
 */
#include "game/ride/collecting_point.h"

#include "engine/core/format.h"
#include "engine/core/progress_store.h"
#include "game/ride/ride_display.h"

namespace game {

void CollectingPoint::onStart() {
  SetScoreText();
  ride_display::show(collectSound, false);
}

void CollectingPoint::SetScoreText() {
  Keys = engine().store().getInt("KeysCollected");
  ride_display::write(Keystext, ":  " + engine::formatInt(Keys));
}

void CollectingPoint::onTriggerEnter(engine::Collider& other) {
  if (!other.object().compareTag("Key")) return;
  ++Keys;
  // Stored before the text is refreshed, because SetScoreText reads the count back from the store
  // and would otherwise undo the increment.
  engine().store().setInt("KeysCollected", Keys);
  SetScoreText();
  startSequence(soundOnoff());
  engine().destroy(&other.object());
}

engine::Sequence CollectingPoint::soundOnoff() {
  ride_display::show(collectSound, true);
  co_await engine::waitSeconds(1);
  ride_display::show(collectSound, false);
}

}  // namespace game

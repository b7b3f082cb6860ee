/*
 * Finds the text and the player's bike controller once at start, then writes the speed as a whole
 * number each frame.
 */
#include "game/ride/speed_readout.h"

#include <cmath>

#include "engine/core/format.h"

namespace game {

void SpeedReadout::onStart() {
  // A text already assigned wins over one on the same object.
  if (!speedText) speedText = object().getComponent<engine::Text>();
  engine::Object* player = engine().findWithTag("Player");
  bike = player ? player->getComponent<BikeController>() : nullptr;
  if (!bike) engine().log().info("SpeedReadout on " + object().path() + ": no BikeController tagged \"Player\"");
}

void SpeedReadout::onFrame() {
  engine::Text* text = speedText.get();
  BikeController* controller = bike.get();
  // Rounded to the nearest whole number: -12.6 shows as 13.
  if (!text || !controller) return;
  // Backing up reads as a speed too.
  text->text = engine::formatInt(std::lround(std::fabs(controller->bikeSpeed))) + " km/h";
}

}  // namespace game

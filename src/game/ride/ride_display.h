#pragma once
// Display helpers of the ride objectives. Their texts and panels are scene references that a bike
// outside the ride scene (a proving ground, a test) may go without; such a bike simply shows
// nothing.

#include <string>

#include "engine/core/engine.h"
#include "engine/ui/widgets.h"

namespace game::ride_display {

inline void show(const engine::Ref<engine::Object>& o, bool on) {
  if (engine::Object* target = o.get()) target->setActive(on);
}

inline void write(const engine::Ref<engine::Text>& t, std::string text) {
  if (engine::Text* target = t.get()) target->text = std::move(text);
}

inline void fill(const engine::Ref<engine::Image>& image, float amount) {
  if (engine::Image* target = image.get()) target->setFillAmount(amount);
}

}  // namespace game::ride_display

#pragma once
// Turns its object steadily about one of its own axes: the keys on the streets spin so that they
// catch the eye. Game time drives it, so a paused ride holds them still.

#include "engine/core/engine.h"

namespace game {

class Spinner : public engine::Component {
 public:
  engine::Vec3 axis{0, 1, 0};  // in the object's own frame as the scene placed it
  float degreesPerSecond = 90;

  static void describe(engine::TypeBuilder<Spinner>& t) {
    t.field("axis", &Spinner::axis).field("degreesPerSecond", &Spinner::degreesPerSecond);
  }
  void onStart() override;
  void onFrame() override;

 private:
  engine::Quat home_;
  float angle_ = 0;  // kept in [0, 360) so that hours of turning lose no precision
};

}  // namespace game

#pragma once
// The ride's fuel bar: fuel counts down in game seconds, one per second, moving or not. An empty
// tank freezes and mutes the ride and shows the out-of-fuel panel; with an interstitial ready the
// ad panel comes up and the ad plays 2 real seconds later. Refill fills the tank to 120 s.

#include "engine/core/engine.h"
#include "engine/ui/widgets.h"

namespace game {

class TimerReduce : public engine::Component {
 public:
  float timeLeft = 5;                        // s of fuel left; the scene sets the starting value
  float temp = 120;                          // s, a full tank
  engine::Ref<engine::Image> countdownText;  // the fuel bar
  engine::Ref<engine::Object> menu;          // the out-of-fuel panel with the refill button
  engine::Ref<engine::Object> AdPanel;
  engine::Ref<engine::Image> Fuelup;  // on the ad panel
  bool FirstTime = true;              // armed: the next empty tank is handled

  static void describe(engine::TypeBuilder<TimerReduce>& t) {
    t.field("timeLeft", &TimerReduce::timeLeft)
        .field("temp", &TimerReduce::temp)
        .field("countdownText", &TimerReduce::countdownText)
        .field("menu", &TimerReduce::menu)
        .field("AdPanel", &TimerReduce::AdPanel)
        .field("Fuelup", &TimerReduce::Fuelup)
        .field("FirstTime", &TimerReduce::FirstTime)
        .method("Refill", &TimerReduce::Refill);
  }
  void onCreate() override;
  void onStart() override;
  void onPhysicsStep() override;
  void Refill();
  engine::Sequence Adtimer();

 private:
  void requestInterstitialIfNoneReady();
};

}  // namespace game

#pragma once
// Fills a bar from empty to full over a number of seconds from the moment it is shown: the
// splash's progress bar and the loading panels' animation.

#include "engine/core/engine.h"
#include "engine/ui/widgets.h"

namespace game {

class LoadingBar : public engine::Component {
 public:
  engine::Ref<engine::Image> fill;
  float duration = 2;
  static void describe(engine::TypeBuilder<LoadingBar>& t) {
    t.field("fill", &LoadingBar::fill).field("duration", &LoadingBar::duration);
  }
  void onEnable() override { started_ = engine().time().gameTime(); }
  void onFrame() override {
    if (!fill) return;
    const float t = duration > 0 ? (engine().time().gameTime() - started_) / duration : 1;
    fill->setFillAmount(t);
  }

 private:
  float started_ = 0;
};

}  // namespace game

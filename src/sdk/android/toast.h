#pragma once
// A short on-screen message, as a toast shows one on the device: a dark rounded panel with white
// text near the bottom of the screen, above every canvas, gone after a few seconds.

#include <string>

#include "engine/core/engine.h"
#include "engine/ui/widgets.h"

namespace sdk::android {

class ToastView : public engine::Component {
 public:
  static constexpr float kShownSeconds = 2.5f;
  engine::Ref<engine::Text> message;
  engine::Ref<engine::UiRect> panel;

  // Shows `text` (replacing a toast that is up) and hides it after kShownSeconds of real time.
  void show(const std::string& text);
  void hide();

 private:
  engine::Sequence hideLater();
};

// Shows a toast; the toast object is made on first use and kept across scene loads.
void showToast(engine::Engine& engine, const std::string& text);
void hideToast(engine::Engine& engine);
// The toast's view, or null when none was ever shown.
ToastView* toastView(engine::Engine& engine);

}  // namespace sdk::android

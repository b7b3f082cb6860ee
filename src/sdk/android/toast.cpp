#include "sdk/android/toast.h"

#include <algorithm>

#include "sdk/android/per_engine.h"

namespace sdk::android {

namespace {

struct ToastHolder {
  engine::Ref<ToastView> view;
};

ToastView& makeToast(engine::Engine& e) {
  engine::Object* root = e.createObject("Toast");
  e.keepAcrossLoads(root);
  root->addComponent<engine::Canvas>()->sortOrder = 10000;

  engine::Object* panel = e.createObject("Panel", root);
  auto* rect = panel->addComponent<engine::UiRect>();
  rect->anchorMin = rect->anchorMax = {0.5f, 0};
  rect->pivot = {0.5f, 0};
  rect->anchoredPosition = {0, 40};
  auto* back = panel->addComponent<engine::Image>();
  back->color = {0.1f, 0.1f, 0.12f, 0.88f};
  back->cornerRadius = 16;
  // A toast never takes a tap meant for the menu below it.
  back->raycastTarget = false;

  engine::Object* label = e.createObject("Message", panel);
  auto* fill = label->addComponent<engine::UiRect>();
  fill->anchorMin = {0, 0};
  fill->anchorMax = {1, 1};
  fill->sizeDelta = {-28, -10};
  auto* text = label->addComponent<engine::Text>();
  text->color = engine::Color::white();
  text->fontSize = 17;

  auto* view = root->addComponent<ToastView>();
  view->message = text;
  view->panel = rect;
  return *view;
}

}  // namespace

void ToastView::show(const std::string& text) {
  if (message) message->text = text;
  // The panel grows with the message up to most of the canvas width, then the text wraps.
  if (panel) panel->sizeDelta = {std::clamp(static_cast<float>(text.size()) * 9.0f + 48.0f, 160.0f, 640.0f), 52};
  object().setActive(true);
  stopAllSequences();
  startSequence(hideLater());
}

void ToastView::hide() { object().setActive(false); }

engine::Sequence ToastView::hideLater() {
  // Real seconds: a toast shown in a paused game still goes away.
  co_await engine::waitRealSeconds(kShownSeconds);
  hide();
}

void showToast(engine::Engine& engine, const std::string& text) {
  auto& holder = perEngine<ToastHolder>(engine);
  if (!holder.view) holder.view = &makeToast(engine);
  holder.view->show(text);
}

void hideToast(engine::Engine& engine) {
  if (ToastView* v = toastView(engine)) v->hide();
}

ToastView* toastView(engine::Engine& engine) { return perEngine<ToastHolder>(engine).view.get(); }

}  // namespace sdk::android

/*
 * Fits the ride's camera, fog, mouse look and on-screen controls to the player's options. Creation
 * captures the scene's values and applies the options once; after that each frame compares the
 * service's revision with the last one seen and applies again when it differs. Scaled values are
 * computed from the captured ones, not the current ones, so repeated changes do not add up.
 */
#include "game/options/ride_preferences.h"

#include <algorithm>
#include <cmath>

#include "game/options/preferences_service.h"

namespace game {

// A scene distance of 6 becomes 4.5 for near and 8.4 for far; anything else keeps 6.
float RidePreferences::presetFactor(CameraPreset preset) {
  switch (preset) {
    case CameraPreset::Near:
      return kNearFactor;
    case CameraPreset::Far:
      return kFarFactor;
    case CameraPreset::Normal:
      break;
  }
  return 1;
}

void RidePreferences::onCreate() {
  // The scene's values are the defaults the options scale from.
  if (chaseCamera) {
    distance_ = chaseCamera->distance;
    height_ = chaseCamera->height;
  }
  if (view) {
    fieldOfView_ = view->fieldOfView;
    farClip_ = view->farClip;
  }
  if (renderSettings) {
    fogStart_ = renderSettings->fogStart;
    fogEnd_ = renderSettings->fogEnd;
  }
  if (mouseLook) sensitivity_ = mouseLook->sensitivity;
  for (const auto& root : controls) {
    if (!root) continue;
    // One object can enter several lists, for instance a rect that also carries an image.
    engine::forEachInTree(*root, [this](engine::Object& o) {
      if (auto* r = o.getComponent<engine::UiRect>()) rects_.push_back({r, r->sizeDelta, r->anchoredPosition});
      if (auto* im = o.getComponent<engine::Image>()) images_.push_back({im, im->cornerRadius});
      if (auto* t = o.getComponent<engine::Text>()) texts_.push_back({t, t->fontSize});
    });
  }
  // Until this is set, onFrame must not apply: the captured values would still be zero.
  captured_ = true;
  PreferencesService* service = preferencesService(engine());
  if (!service) return;
  revision_ = service->revision();
  apply(service->prefs(), true);
}

void RidePreferences::onFrame() {
  PreferencesService* service = preferencesService(engine());
  if (!service || !captured_ || service->revision() == revision_) return;
  revision_ = service->revision();
  apply(service->prefs(), false);
}

void RidePreferences::apply(const Preferences& p, bool atCreation) {
  if (chaseCamera) {
    const float f = presetFactor(p.cameraPreset);
    chaseCamera->distance = distance_ * f;
    chaseCamera->height = height_ * f;
  }
  if (view) view->fieldOfView = static_cast<float>(p.fieldOfView);
  const auto distance = static_cast<float>(p.viewDistance);
  // The test on fogEnd_ also guards the division below.
  if (renderSettings && renderSettings->fog && fogEnd_ > 0) {
    // The view ends where the fog closes, which is where the renderer stops drawing; the fog's
    // start and the far plane keep their places relative to it.
    const float share = distance / fogEnd_;
    // With fog from 50 to 200, a far plane at 250 and a view distance of 100, the share is 0.5:
    // fog from 25 to 100, far plane at 125.
    renderSettings->fogStart = fogStart_ * share;
    renderSettings->fogEnd = distance;
    // A scene far plane short of the fog's end, say 150 against 200, would scale to 75 here; the
    // maximum holds it at 100.
    if (view) view->farClip = std::max(farClip_ * share, distance);
  } else if (view) {
    view->farClip = distance;
  }
  if (mouseLook) {
    const float gain = static_cast<float>(p.mouseSensitivity) / 100.0f;
    // At 150 percent with inversion, x is multiplied by 1.5 and y by -1.5.
    mouseLook->sensitivity = {sensitivity_.x * gain, sensitivity_.y * gain * (p.invertMouseY ? -1.0f : 1.0f)};
  }
  // Later calls switch only when the layout itself changed, so moving another option leaves the
  // current mode alone.
  if (controlMode && (atCreation || p.touchLayout != layout_)) {
    const bool sticks = p.touchLayout == TouchLayout::Sticks;
    // Before the mode's own start it only needs the field; later it switches at once.
    if (atCreation) controlMode->useSticks = sticks;
    else controlMode->UseSticks(sticks);
  }
  layout_ = p.touchLayout;
  const float s = static_cast<float>(p.controlsSize) / 100.0f;
  for (const Scaled& r : rects_)
    if (r.rect) {
      // Size and offset shrink together: at 50 percent, a control 100 wide at offset 40 becomes 50
      // wide at 20.
      r.rect->sizeDelta = r.size * s;
      r.rect->anchoredPosition = r.position * s;
    }
  for (const Rounded& im : images_)
    if (im.image) im.image->cornerRadius = im.radius * s;
  // Rounded to whole sizes and never below 1: size 15 at 50 percent gives 8.
  for (const Lettered& t : texts_)
    if (t.text) t.text->fontSize = std::max(1, static_cast<int>(std::lround(static_cast<float>(t.fontSize) * s)));
}

}  // namespace game

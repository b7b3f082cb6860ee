#pragma once
// Puts the player's options for the ride in force, from the values the scene gives as the
// defaults: the chase camera's distance and height for the preset (near, normal, far), the
// camera's field of view, the view distance (where the fog closes and drawing ends, with the
// fog's start and the camera's far clip moved in or out with it), the mouse look's sensitivity and its y direction, the
// touch layout the ride starts on and the on-screen controls' size. It applies them as the scene is created and again
// whenever they change (the options screen over the paused ride).

#include <vector>

#include "engine/core/engine.h"
#include "engine/render/camera.h"
#include "engine/render/lighting.h"
#include "engine/ui/widgets.h"
#include "game/bike/helicopter_camera.h"
#include "game/bike/key_buttons.h"
#include "game/bike/perfect_mouse_look.h"
#include "game/options/preferences.h"

namespace game {

class RidePreferences : public engine::Component {
 public:
  static constexpr float kNearFactor = 0.75f;
  static constexpr float kFarFactor = 1.4f;

  engine::Ref<HelicopterCamera> chaseCamera;
  engine::Ref<PerfectMouseLook> mouseLook;
  engine::Ref<engine::Camera> view;
  engine::Ref<engine::RenderSettings> renderSettings;  // the fog; without one the far clip is the view distance
  engine::Ref<ControlMode> controlMode;
  std::vector<engine::Ref<engine::Object>> controls;  // on-screen controls scaled by their size

  static void describe(engine::TypeBuilder<RidePreferences>& t) {
    t.field("chaseCamera", &RidePreferences::chaseCamera)
        .field("mouseLook", &RidePreferences::mouseLook)
        .field("view", &RidePreferences::view)
        .field("renderSettings", &RidePreferences::renderSettings)
        .field("controlMode", &RidePreferences::controlMode)
        .field("controls", &RidePreferences::controls);
  }
  void onCreate() override;
  void onFrame() override;

  // The chase camera's distance and height factor for a preset.
  static float presetFactor(CameraPreset preset);

 private:
  void apply(const Preferences& p, bool atCreation);

  struct Scaled {
    engine::Ref<engine::UiRect> rect;
    engine::Vec2 size, position;
  };
  struct Rounded {
    engine::Ref<engine::Image> image;
    float radius = 0;
  };
  struct Lettered {
    engine::Ref<engine::Text> text;
    int fontSize = 0;
  };
  float distance_ = 0, height_ = 0, fieldOfView_ = 0, farClip_ = 0, fogStart_ = 0, fogEnd_ = 0;
  engine::Vec2 sensitivity_;
  std::vector<Scaled> rects_;
  std::vector<Rounded> images_;
  std::vector<Lettered> texts_;
  uint64_t revision_ = 0;
  TouchLayout layout_ = TouchLayout::Buttons;
  bool captured_ = false;
};

}  // namespace game

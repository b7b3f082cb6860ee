#pragma once
// The light of a scene: a sun (a directional light shining along its object's forward axis) and
// the scene-wide settings for ambient light, fog and the sky gradient.

#include "engine/core/engine.h"

namespace engine {

class Light : public Component {
 public:
  Color color{1, 0.96f, 0.88f, 1};
  float intensity = 1;

  static void describe(TypeBuilder<Light>& t) {
    t.field("color", &Light::color).field("intensity", &Light::intensity).passive();
  }
  void onEnable() override;
  void onDisable() override;
  // The way the light travels (its object's forward axis).
  Vec3 direction() const { return transform().forward(); }

  int renderSlotInternal = -1;
};

// One per scene. Fog is linear in the distance from the camera: none before `fogStart`, full
// at `fogEnd`.
class RenderSettings : public Component {
 public:
  Color ambientColor{0.42f, 0.45f, 0.5f, 1};
  bool fog = false;
  Color fogColor{0.72f, 0.78f, 0.85f, 1};
  float fogStart = 50;
  float fogEnd = 300;
  Color skyTopColor{0.22f, 0.45f, 0.82f, 1};
  Color skyHorizonColor{0.72f, 0.82f, 0.92f, 1};
  Color skyGroundColor{0.36f, 0.35f, 0.33f, 1};

  static void describe(TypeBuilder<RenderSettings>& t) {
    t.field("ambientColor", &RenderSettings::ambientColor)
        .field("fog", &RenderSettings::fog)
        .field("fogColor", &RenderSettings::fogColor)
        .field("fogStart", &RenderSettings::fogStart)
        .field("fogEnd", &RenderSettings::fogEnd)
        .field("skyTopColor", &RenderSettings::skyTopColor)
        .field("skyHorizonColor", &RenderSettings::skyHorizonColor)
        .field("skyGroundColor", &RenderSettings::skyGroundColor)
        .passive();
  }
  void onEnable() override;
  void onDisable() override;

  int renderSlotInternal = -1;
};

}  // namespace engine

#pragma once
// One skid mark laid by BikeSkid: it fades by a little alpha every frame and is removed a few
// seconds after it was laid.

#include <memory>

#include "engine/core/engine.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"

namespace game {

class SkidMarksDestr : public engine::Component {
 public:
  int destoryThisTime = 3;   // seconds until the mark is removed
  float alphaFade = 0.001f;  // alpha lost per frame
  engine::Color color = engine::Color::black();
  std::shared_ptr<engine::Material> skidMat;

  static void describe(engine::TypeBuilder<SkidMarksDestr>& t) {
    t.field("destoryThisTime", &SkidMarksDestr::destoryThisTime)
        .field("alphaFade", &SkidMarksDestr::alphaFade)
        .field("color", &SkidMarksDestr::color)
        .property("skidMat", &SkidMarksDestr::skidMat);
  }

  void onStart() override;
  void onFrame() override;
};

}  // namespace game

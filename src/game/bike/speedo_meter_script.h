#pragma once
// An analogue speedometer drawn in the GUI pass: a dial, a needle turned by the speed of the
// PlayerScript in the scene, and the speed's three digits. The layout is made for an 800 x 480
// screen and scaled to the real one.

#include <memory>

#include "engine/core/engine.h"
#include "engine/render/texture.h"
#include "engine/render/texture_library.h"
#include "engine/ui/gui.h"

namespace game {

class PlayerScript;

class SpeedoMeterScript : public engine::Component {
 public:
  engine::GuiSkin mySkin;
  int digitOne = 0, digitTwo = 0, digitThree = 0;
  std::shared_ptr<engine::Texture> compassTexture;
  engine::Vec2 compassSize{287, 286};
  std::shared_ptr<engine::Texture> needleTexture;
  float angle = 0;
  engine::Vec2 needleSize{45, 141};
  engine::Vec2 pos{0, 0};
  float screenPosX = 0.15f, screenPosY = 0.9f;
  engine::Rect compassRect, needleRect;
  engine::Vec2 pivot;
  float halfSize = 0.5f;
  float xCenterPos = 0.51f, yCenterPos = 0.83f;
  float percentage = 100;
  float startingAngle = -120;
  float maximumDegrees = 240;
  float currentValue = 120;
  float capValue = 240;
  engine::Ref<PlayerScript> playerScript;

  static void describe(engine::TypeBuilder<SpeedoMeterScript>& t);

  void onStart() override;
  void onFrame() override;
  void onGui(engine::Gui& gui) override;

 private:
  // Places the dial, the needle and its pivot for the current screen size.
  void updateSettings();
};

}  // namespace game

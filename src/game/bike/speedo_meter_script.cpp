/*
 * Turns the speed of the scene's PlayerScript into a needle angle and three digits each frame,
 * then draws them over a dial in the GUI pass. onStart looks up the player, and onFrame reads the
 * speed through that reference and leaves its results in fields for onGui. The layout is worked
 * out again before each drawing, so it follows changes of screen size.
 */
#include "game/bike/speedo_meter_script.h"

#include <cmath>

#include "engine/core/format.h"
#include "game/bike/player_script.h"

namespace game {

void SpeedoMeterScript::describe(engine::TypeBuilder<SpeedoMeterScript>& t) {
  t.field("mySkin", &SpeedoMeterScript::mySkin)
      .property("digitOne", &SpeedoMeterScript::digitOne)
      .property("digitTwo", &SpeedoMeterScript::digitTwo)
      .property("digitThree", &SpeedoMeterScript::digitThree)
      .field("compassTexture", &SpeedoMeterScript::compassTexture)
      .field("compassSize", &SpeedoMeterScript::compassSize)
      .field("needleTexture", &SpeedoMeterScript::needleTexture)
      .field("angle", &SpeedoMeterScript::angle)
      .field("needleSize", &SpeedoMeterScript::needleSize)
      .property("pos", &SpeedoMeterScript::pos)
      .field("screenPosX", &SpeedoMeterScript::screenPosX)
      .field("screenPosY", &SpeedoMeterScript::screenPosY)
      .property("compassRect", &SpeedoMeterScript::compassRect)
      .property("needleRect", &SpeedoMeterScript::needleRect)
      .property("pivot", &SpeedoMeterScript::pivot)
      .field("halfSize", &SpeedoMeterScript::halfSize)
      .field("xCenterPos", &SpeedoMeterScript::xCenterPos)
      .field("yCenterPos", &SpeedoMeterScript::yCenterPos)
      .field("percentage", &SpeedoMeterScript::percentage)
      .field("startingAngle", &SpeedoMeterScript::startingAngle)
      .field("maximumDegrees", &SpeedoMeterScript::maximumDegrees)
      .field("currentValue", &SpeedoMeterScript::currentValue)
      .field("capValue", &SpeedoMeterScript::capValue)
      .field("playerScript", &SpeedoMeterScript::playerScript);
}

void SpeedoMeterScript::onStart() {
  playerScript = engine().findFirst<PlayerScript>();
  // The angle formula multiplies by percentage, 100 by default, and this factor cancels it: 240
  // becomes 2.4, and 2.4 * 100 gives back the full sweep of 240 degrees.
  maximumDegrees *= 0.01f;
  updateSettings();
}

void SpeedoMeterScript::updateSettings() {
  const auto w = static_cast<float>(engine().device().screenWidth());
  const auto h = static_cast<float>(engine().device().screenHeight());
  pos = {screenPosX * w, screenPosY * h};
  // pos.y is measured from the bottom edge, so h - pos.y is the distance from the top: at height
  // 480 it is 480 - 432 = 48, and half the needle's 141 puts this rectangle at y = 118.5.
  needleRect = {pos.x - needleSize.x * halfSize, needleSize.y * halfSize - pos.y + h, needleSize.x, needleSize.y};
  pivot = {needleRect.x + needleRect.width * xCenterPos, needleRect.y + needleRect.height * yCenterPos};
  compassRect = {pos.x - 0.5f * compassSize.x, compassSize.y * 0.15f - pos.y + h, compassSize.x, compassSize.y};
}

void SpeedoMeterScript::onFrame() {
  const float s = playerScript->oldVelocity;
  // With the defaults, speed 0 gives -120 degrees, 120 gives 0 and 240 gives 120.
  angle = startingAngle + s / capValue * percentage * maximumDegrees;
  // fmod keeps the sign of s, as the digits of a negative speed do.
  digitOne = static_cast<int>(std::floor(std::fmod(s / 100, 10.0f)));
  // The division brings the wanted digit to the units place, fmod drops those above it and floor
  // the fraction: 123 becomes 12.3, then 2.3, then 2.
  digitTwo = static_cast<int>(std::floor(std::fmod(s / 10, 10.0f)));
  digitThree = static_cast<int>(std::floor(std::fmod(s, 10.0f)));
}

void SpeedoMeterScript::onGui(engine::Gui& gui) {
  const auto w = static_cast<float>(engine().device().screenWidth());
  const auto h = static_cast<float>(engine().device().screenHeight());
  gui.setMatrix(engine::Mat4::scale({w / 800, h / 480, 1}));
  gui.setSkin(&mySkin);
  updateSettings();
  gui.drawTexture(compassRect, compassTexture.get());

  const engine::Mat4 saved = gui.matrix();
  gui.rotateAroundPivot(angle, pivot);
  gui.drawTexture(needleRect, needleTexture.get());
  // Without this the digits below would turn with the needle.
  gui.setMatrix(saved);

  const float top = compassSize.y * 0.8f - pos.y + h;
  const struct {
    int digit;
    float k;
  } digits[] = {{digitOne, -0.15f}, {digitTwo, -0.05f}, {digitThree, 0.05f}};
  for (const auto& d : digits) {
    gui.beginArea({pos.x + compassSize.x * d.k, top, 50, 50});
    gui.layoutLabel(engine::formatFixed(d.digit, 0));
    gui.endArea();
  }
}

}  // namespace game

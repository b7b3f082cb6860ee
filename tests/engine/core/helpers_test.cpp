// Number texts, rounding, easing and curves against known values.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <utility>

#include "engine/core/curve.h"
#include "engine/core/format.h"
#include "engine/core/math.h"
#include "engine/core/mathf.h"
#include "engine/core/text.h"

namespace {

TEST(FormatTest, FixedIntegerAndGeneralTexts) {
  struct Case {
    std::string got, want;
  };
  const Case cases[] = {
      {engine::formatFixed(3.5, 2), "3.50"},
      {engine::formatFixed(3.75f, 2), "3.75"},
      {engine::formatFixed(0.125, 2), "0.13"},  // an exact tie rounds away from zero
      {engine::formatFixed(-0.001, 2), "0.00"},
      {engine::formatFixed(57.8, 0), "58"},
      {engine::formatInt(-12), "-12"},
      {engine::formatInt(1234567), "1234567"},
      {engine::formatGeneral(0.1f), "0.1"},
      {engine::formatGeneral(3.75f), "3.75"},
      {engine::formatGeneral(120.0f), "120"},
      {engine::formatGeneral(1.0f / 3.0f), "0.33333334"},
      {engine::formatGeneral(1e-5f), "1E-05"},
      {engine::formatGeneral(0.0001f), "0.0001"},
      {engine::formatGeneral(1.5e20f), "1.5E+20"},
      {engine::formatGeneral(-2.5f), "-2.5"},
      {engine::formatGeneral(std::numeric_limits<float>::infinity()), "Infinity"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(FormatTest, GeneralFormReadsBackToTheSameFloat) {
  for (float v : {0.1f, 1.0f / 3.0f, 123.456f, 7e-5f, 3.4e38f, 1.17549435e-38f, 16777217.0f}) {
    EXPECT_EQ(std::stof(engine::formatGeneral(v)), v) << engine::formatGeneral(v);
  }
}

TEST(MathTest, RoundsHalvesToEven) {
  EXPECT_EQ(engine::roundHalfEven(12.5f), 12.0f);
  EXPECT_EQ(engine::roundHalfEven(25.5f), 26.0f);
  EXPECT_EQ(engine::roundHalfEven(-0.5f), -0.0f);
  EXPECT_EQ(engine::roundHalfEven(2.6f), 3.0f);
}

TEST(MathTest, EulerAnglesComposeZThenXThenYAndReadBackInRange) {
  // Yaw 90 turns forward to the right; pitch 90 turns it down.
  engine::Vec3 f = engine::Quat::euler(0, 90, 0) * engine::Vec3::forward();
  EXPECT_NEAR(f.x, 1, 1e-6);
  f = engine::Quat::euler(90, 0, 0) * engine::Vec3::forward();
  EXPECT_NEAR(f.y, -1, 1e-6);
  // z is applied first: roll then pitch then yaw.
  engine::Quat q = engine::Quat::euler(30, 40, 50);
  engine::Quat manual = engine::Quat::angleAxis(40, engine::Vec3::up()) *
                        engine::Quat::angleAxis(30, engine::Vec3::right()) *
                        engine::Quat::angleAxis(50, engine::Vec3::forward());
  EXPECT_LT(engine::angleBetween(q, manual), 1e-3f);
  for (engine::Vec3 e :
       {engine::Vec3{30, 40, 50}, engine::Vec3{-10, 0, 0}, engine::Vec3{0, -90, 5}, engine::Vec3{350, 200, 359}}) {
    engine::Vec3 back = engine::Quat::euler(e).eulerAngles();
    for (float a : {back.x, back.y, back.z}) {
      EXPECT_GE(a, 0.0f);
      EXPECT_LT(a, 360.0f);
    }
    EXPECT_LT(engine::angleBetween(engine::Quat::euler(back), engine::Quat::euler(e)), 1e-2f);
  }
  // A raised front wheel (nose up by 5 degrees) reads just under 360.
  EXPECT_NEAR(engine::Quat::euler(-5, 0, 0).eulerAngles().x, 355, 1e-3);
}

TEST(MathTest, SmoothDampMatchesTheCriticallyDampedFormulaAndNeverOvershoots) {
  float v = 0;
  // One step from 0 toward 10 with T = 0.3, dt = 0.02.
  const float omega = 2 / 0.3f, x = omega * 0.02f;
  const float decay = 1 / (1 + x + 0.48f * x * x + 0.235f * x * x * x);
  const float expected = 10 + (-10 + omega * -10 * 0.02f * -1 * -1 * 1 + (0 + omega * -10) * 0.02f * 0) * 0;
  (void)expected;
  float r = engine::smoothDamp(0, 10, v, 0.3f, 0.02f);
  const float change = -10, temp = (0 + omega * change) * 0.02f;
  EXPECT_NEAR(r, 10 + (change + temp) * decay, 1e-5);
  float pos = 0;
  v = 0;
  for (int i = 0; i < 500; ++i) {
    pos = engine::smoothDamp(pos, 10, v, 0.3f, 0.02f);
    EXPECT_LE(pos, 10.0f);
  }
  EXPECT_NEAR(pos, 10, 1e-3);
  // The angle form goes the short way round: from 350 toward 10 it rises past 360.
  v = 0;
  float a = engine::smoothDampAngle(350, 10, v, 0.3f, 0.02f);
  EXPECT_GT(a, 350.0f);
  EXPECT_FLOAT_EQ(engine::deltaAngle(350, 10), 20);
  EXPECT_FLOAT_EQ(engine::deltaAngle(10, 350), -20);
}

TEST(MathTest, ClampAngleWrapsOnceBy360ThenClamps) {
  const struct {
    float angle, min, max, result;
  } cases[] = {{45, -80, 80, 45},     {100, -80, 80, 80},      {-100, -80, 80, -80},  {-370, -80, 80, -10},
               {370, -80, 80, 10},    {-725, -800, 800, -365}, {725, -800, 800, 365}, {-360, -400, 400, -360},
               {360, -400, 400, 360}, {10, 80, -80, 80}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.angle) + " in " + std::to_string(c.min) + " … " + std::to_string(c.max));
    EXPECT_FLOAT_EQ(engine::ClampAngle(c.angle, c.min, c.max), c.result);
  }
}

TEST(MathTest, AnglesBetweenDirectionsAreUnsignedAndZeroForAZeroDirection) {
  using engine::Vec3;
  EXPECT_NEAR(engine::angleBetween(Vec3{1, 0, 0}, Vec3{0, 0, 1}), 90, 1e-4f);
  EXPECT_NEAR(engine::angleBetween(Vec3{1, 0, 0}, Vec3{0, 0, -1}), 90, 1e-4f);
  EXPECT_NEAR(engine::angleBetween(Vec3{2, 0, 0}, Vec3{-3, 0, 0}), 180, 1e-4f);
  EXPECT_EQ(engine::angleBetween(Vec3{}, Vec3{0, 1, 0}), 0);
  EXPECT_EQ(engine::angleBetween(Vec3{1e-8f, 0, 0}, Vec3{0, 1e-8f, 0}), 0);
  // The straight blend of turns goes the short way and holds its weight within 0 … 1.
  const engine::Quat a = engine::Quat::euler(0, 10, 0), b = engine::Quat::euler(0, 350, 0);
  EXPECT_NEAR(engine::angleBetween(engine::nlerp(a, b, 0.5f), engine::Quat::identity()), 0, 1e-2f);
  EXPECT_NEAR(engine::angleBetween(engine::nlerp(a, b, 3), b), 0, 1e-2f);
}

TEST(CurveTest, FlatTangentsEaseBetweenKeysAndHoldOutside) {
  engine::Curve c({{0, 20, 0, 0}, {100, 1, 0, 0}});
  EXPECT_FLOAT_EQ(c.evaluate(-5), 20);
  EXPECT_FLOAT_EQ(c.evaluate(0), 20);
  EXPECT_FLOAT_EQ(c.evaluate(50), 10.5f);
  EXPECT_FLOAT_EQ(c.evaluate(100), 1);
  EXPECT_FLOAT_EQ(c.evaluate(250), 1);
  // Smoothstep shape: a quarter of the way along moves 15.625 % of the drop.
  EXPECT_NEAR(c.evaluate(25), 20 - 19 * 0.15625f, 1e-4);
}

TEST(TextTest, TrimsBothEndsAndEncodesAllButUnreservedBytes) {
  EXPECT_EQ(engine::trimmed(" \t com.example.app \r\n"), "com.example.app");
  EXPECT_EQ(engine::trimmed(" \n\t "), "");
  EXPECT_EQ(engine::percentEncode("Tarnwick Games"), "Tarnwick%20Games");
  EXPECT_EQ(engine::percentEncode("a-b_c.d~e/f?g&h"), "a-b_c.d~e%2Ff%3Fg%26h");
  EXPECT_EQ(engine::percentEncode("/tmp/x y/\xC3\xA9", "/"), "/tmp/x%20y/%C3%A9");
}

TEST(TextTest, ShownUrlsHideTheUserAndPasswordOnly) {
  const std::pair<const char*, const char*> cases[] = {
      {"https://me:secret@host/Main.json?raw=1", "https://***@host/Main.json?raw=1"},
      {"HTTP://me@host:8080", "HTTP://***@host:8080"},
      {"https://me:p@ss word@host/a", "https://***@host/a"},
      {"//me:secret@host/b.png?2", "//***@host/b.png?2"},
      {"https://host/a@b", "https://host/a@b"},
      {"https://host/?to=me:pw@x", "https://host/?to=me:pw@x"},
      {"img/a@2x.png", "img/a@2x.png"},
      {"file:///tmp/a@b.png", "file:///tmp/a@b.png"},
      {"", ""},
  };
  for (const auto& [url, shown] : cases) EXPECT_EQ(engine::shownUrl(url), shown) << url;
}

}  // namespace

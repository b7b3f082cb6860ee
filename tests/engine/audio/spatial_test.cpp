#include "engine/audio/spatial.h"

#include <gtest/gtest.h>

namespace {

using engine::AudioRolloff;
using engine::Quat;
using engine::SpatialSettings;
using engine::Vec3;

struct Case {
  const char* what;
  SpatialSettings settings;
  Vec3 listener;
  float listenerYaw;
  Vec3 source;
  float attenuation;
  Vec3 direction;
};

TEST(Spatialize, AttenuatesByRolloffAndTurnsIntoTheListenersAxes) {
  const float h = std::sqrt(0.5f);
  const std::vector<Case> cases = {
      {"2D ignores distance and direction", {0, 1, 500}, {}, 0, {100, 0, 0}, 1, {}},
      {"3D inside the minimum distance", {1, 2, 500}, {}, 0, {1, 0, 0}, 1, {1, 0, 0}},
      {"logarithmic at four times the minimum", {1, 1, 500}, {}, 0, {0, 0, 4}, 0.25f, {0, 0, 1}},
      {"logarithmic holds beyond the maximum", {1, 1, 10}, {}, 0, {0, 0, 40}, 0.1f, {0, 0, 1}},
      {"linear halfway", {1, 10, 30, AudioRolloff::Linear}, {}, 0, {0, 0, -20}, 0.5f, {0, 0, -1}},
      {"linear silent beyond the maximum", {1, 10, 30, AudioRolloff::Linear}, {}, 0, {0, 40, 0}, 0, {0, 1, 0}},
      {"half 3D leans to straight ahead", {0.5f, 1, 500}, {}, 0, {4, 0, 0}, 0.625f, {h, 0, h}},
      {"listener turned right hears forward on the left", {1, 1, 500}, {}, 90, {0, 0, 5}, 0.2f, {-1, 0, 0}},
      {"listener moved", {1, 1, 500}, {10, 0, 0}, 0, {10, 0, 2}, 0.5f, {0, 0, 1}},
  };
  for (const auto& c : cases) {
    auto r = engine::spatialize(c.settings, c.listener, Quat::euler(0, c.listenerYaw, 0), c.source);
    EXPECT_NEAR(r.attenuation, c.attenuation, 1e-4) << c.what;
    EXPECT_NEAR(r.direction.x, c.direction.x, 1e-4) << c.what;
    EXPECT_NEAR(r.direction.y, c.direction.y, 1e-4) << c.what;
    EXPECT_NEAR(r.direction.z, c.direction.z, 1e-4) << c.what;
  }
}

}  // namespace

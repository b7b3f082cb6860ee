// What the bike sounds like, rendered through OpenAL Soft's loopback device: the idle loop climbs
// in pitch with the revs while it fades, and the high-rpm loop fades in under it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio_library.h"
#include "engine/audio/audio_system.h"
#include "engine/audio/audio_test_files.h"
#include "engine/audio/openal_backend.h"
#include "engine/engine_components.h"
#include "game/bike/bike_audio.h"
#include "game/bike/bike_fixture.h"
#include "game/game.h"
#include "sdk/sdk.h"
#include "support/engine_fixture.h"

namespace {

constexpr int kRate = 44100;
constexpr float kIdleHz = 400, kHighHz = 600;

// The amplitude of the `hz` component of `v` (Goertzel), 1 for a full-scale sine.
float amplitudeAt(const std::vector<float>& v, float hz) {
  const double w = 2 * M_PI * hz / kRate, k = 2 * std::cos(w);
  double s1 = 0, s2 = 0;
  for (float x : v) {
    const double s = x + k * s1 - s2;
    s2 = s1;
    s1 = s;
  }
  const double power = s1 * s1 + s2 * s2 - k * s1 * s2;
  return static_cast<float>(2 * std::sqrt(std::max(power, 0.0)) / static_cast<double>(v.size()));
}

float rms(const std::vector<float>& v) {
  double sum = 0;
  for (float x : v) sum += static_cast<double>(x) * x;
  return static_cast<float>(std::sqrt(sum / static_cast<double>(v.size())));
}

int risingZeroCrossings(const std::vector<float>& v) {
  int n = 0;
  for (size_t i = 1; i < v.size(); ++i)
    if (v[i - 1] < 0 && v[i] >= 0) ++n;
  return n;
}

// The game's components on an engine whose sound goes to a loopback device.
class BikeAudioMixTest : public testing_support::EngineFixture {
 protected:
  void SetUp() override {
    std::string error;
    auto device = engine::OpenAlBackend::openLoopback(kRate, 2, error);
    if (!device) GTEST_SKIP() << error;
    al_ = device.get();
    engine::registerEngineComponents(eng().types());
    sdk::registerComponents(eng().types());
    game::registerComponents(eng().types());
    eng().addSystem(std::make_unique<engine::AudioLibrary>(eng(), true));
    eng().addSystem(std::make_unique<engine::AudioSystem>(eng(), std::move(device)));
    engine::addPlatformSystems(eng(), true);
  }
  // A bike with a switched-off controller (so the test sets the revs) and its sound.
  void loadBike(const std::string& idle, const std::string& high) {
    testing_support::BikeOptions o;
    o.controllerEnabled = false;
    o.extraComponents = R"(,
      {"type": "AudioSource", "clip": ")" +
                        idle + R"(", "loop": true, "playOnCreate": false},
      {"type": "BikeAudio", "IdleRPM": ")" +
                        idle + R"(", "highRPM": ")" + high + R"("})";
    loadSceneJson(testing_support::bikeScene(o));
    runSeconds(1.1f);  // past the start, so both loops run
  }
  void setRevs(float share) {
    auto& bike = *obj("Bike")->getComponent<game::BikeController>();
    bike.EngineRPM = share * bike.MaxEngineRPM;
    frames(1);
  }
  // The left channel of `frames` frames, after letting the new settings settle.
  std::vector<float> render(int frames) {
    std::vector<float> buf(static_cast<size_t>(std::max(frames, 4096) * 2));
    al_->render(buf.data(), 4096);
    al_->render(buf.data(), frames);
    std::vector<float> left;
    for (int i = 0; i < frames; ++i) left.push_back(buf[static_cast<size_t>(2 * i)]);
    return left;
  }

  engine::OpenAlBackend* al_ = nullptr;
};

TEST_F(BikeAudioMixTest, TheIdleLoopRisesAndFadesAsTheHighLoopFadesIn) {
  audio_test::writeTone(assetDir() / "sounds" / "idle.wav", 1, kIdleHz);
  audio_test::writeTone(assetDir() / "sounds" / "high.wav", 1, kHighHz);
  loadBike("idle.wav", "high.wav");

  // At rest: the idle tone alone, at its own pitch and full level.
  setRevs(0);
  auto out = render(kRate / 2);
  const float idleAlone = amplitudeAt(out, kIdleHz);
  EXPECT_GT(idleAlone, 0.2f);
  EXPECT_LT(amplitudeAt(out, kHighHz), 0.02f * idleAlone);

  // Halfway: the idle loop at 1.5 times its pitch and half its level, the high loop at half its
  // pitch and half its level.
  setRevs(0.5f);
  out = render(kRate / 2);
  EXPECT_NEAR(amplitudeAt(out, kIdleHz * 1.5f) / idleAlone, 0.5f, 0.06f);
  EXPECT_NEAR(amplitudeAt(out, kHighHz * 0.5f) / idleAlone, 0.5f, 0.06f);
  EXPECT_LT(amplitudeAt(out, kIdleHz), 0.02f * idleAlone);

  // Flat out: the high loop alone at its own pitch and full level; the idle loop is silent.
  setRevs(1);
  out = render(kRate / 2);
  EXPECT_NEAR(amplitudeAt(out, kHighHz) / idleAlone, 1, 0.06f);
  EXPECT_LT(amplitudeAt(out, kIdleHz * 2), 0.02f * idleAlone);
}

// Two passes of a low-pass biquad at `hz`.
std::vector<float> lowPass(std::vector<float> v, double hz) {
  const double w = 2 * M_PI * hz / kRate, alpha = std::sin(w) / (2 * 0.7071), c = std::cos(w), a0 = 1 + alpha;
  const double b0 = (1 - c) / 2 / a0, b1 = (1 - c) / a0, b2 = b0, a1 = -2 * c / a0, a2 = (1 - alpha) / a0;
  for (int pass = 0; pass < 2; ++pass) {
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    for (float& x : v) {
      const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
      x2 = x1, x1 = x, y2 = y1, y1 = y;
      x = static_cast<float>(y);
    }
  }
  return v;
}

// Crossings of zero a second in one whole pass of a loop played at `pitch`, counting only what
// the loop holds below 1 kHz: the same part of the sound at every pitch, so the rate grows
// exactly with the pitch whatever the sound is.
float crossingRate(const std::vector<float>& onePass, float pitch) {
  const auto low = lowPass(onePass, 1000.0 * pitch);
  return static_cast<float>(risingZeroCrossings(low)) * kRate / static_cast<float>(low.size());
}

TEST_F(BikeAudioMixTest, TheShippedEngineLoopsPlayFasterWithTheRevsAndMatchInLevel) {
  namespace fs = std::filesystem;
  const fs::path shipped = fs::path(TT_DEFAULT_ASSET_DIR) / "sounds";
  fs::create_directories(assetDir() / "sounds");
  for (const std::string kind : {"single", "twin", "four"}) {
    SCOPED_TRACE(kind);
    for (const char* loop : {"engine_idle_", "engine_high_"})
      fs::copy_file(shipped / (loop + kind + ".wav"), assetDir() / "sounds" / (loop + kind + ".wav"),
                    fs::copy_options::overwrite_existing);
    loadBike("engine_idle_" + kind + ".wav", "engine_high_" + kind + ".wav");
    game::BikeAudio& audio = *obj("Bike")->getComponent<game::BikeAudio>();

    // The idle loop alone: at rest it plays at pitch 1, at half revs at 1.5.
    audio.highRPMAudio->stop();
    setRevs(0);
    const auto rest = render(kRate);
    setRevs(0.5f);
    const auto half = render(kRate * 2 / 3);
    EXPECT_NEAR(crossingRate(half, 1.5f) / crossingRate(rest, 1), 1.5f, 0.05f);
    const float idleLevel = rms(rest);
    EXPECT_GT(idleLevel, 0.05f);
    EXPECT_NEAR(rms(half) / idleLevel, 0.5f, 0.1f);

    // The high loop alone: at half revs it plays at pitch 0.5, flat out at 1.
    audio.highRPMAudio->play();
    audio.engineSource->stop();
    setRevs(0.5f);
    const auto slow = render(kRate * 2);
    setRevs(1);
    const auto top = render(kRate);
    EXPECT_NEAR(crossingRate(top, 1) / crossingRate(slow, 0.5f), 2, 0.07f);
    // Flat out it is about as loud as the idle at rest, so the cross-fade neither dips nor jumps.
    EXPECT_GT(rms(top), 0.6f * idleLevel);
    EXPECT_LT(rms(top), 2.5f * idleLevel);
  }
}

}  // namespace

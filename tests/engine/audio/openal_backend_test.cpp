// Renders through OpenAL Soft's loopback device, which mixes into memory with no sound card.

#include "engine/audio/openal_backend.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/audio/audio_components.h"
#include "engine/audio/audio_library.h"
#include "engine/audio/audio_system.h"
#include "engine/audio/audio_test_files.h"
#include "support/engine_fixture.h"

namespace {

constexpr int kRate = 44100;

// One buffer of samples per output channel.
using Channels = std::vector<std::vector<float>>;

// Mixes `frames` frames, after dropping `settle` frames so that gain ramps and resampler
// history are out of the way.
Channels render(engine::OpenAlBackend& al, int channels, int frames, int settle = 2048) {
  std::vector<float> buf(static_cast<size_t>(std::max(frames, settle) * channels));
  al.render(buf.data(), settle);
  al.render(buf.data(), frames);
  Channels out(static_cast<size_t>(channels));
  for (int i = 0; i < frames; ++i)
    for (int c = 0; c < channels; ++c) out[c].push_back(buf[static_cast<size_t>(i * channels + c)]);
  return out;
}

float rms(const std::vector<float>& v) {
  double sum = 0;
  for (float x : v) sum += static_cast<double>(x) * x;
  return static_cast<float>(std::sqrt(sum / static_cast<double>(v.size())));
}

float peak(const std::vector<float>& v) {
  float p = 0;
  for (float x : v) p = std::max(p, std::fabs(x));
  return p;
}

// From the rising zero crossings.
float frequency(const std::vector<float>& v) {
  int crossings = 0;
  for (size_t i = 1; i < v.size(); ++i)
    if (v[i - 1] < 0 && v[i] >= 0) ++crossings;
  return static_cast<float>(crossings) * kRate / static_cast<float>(v.size());
}

class OpenAlLoopbackTest : public testing_support::EngineFixture {
 protected:
  void SetUp() override { open(2); }
  void open(int channels) {
    std::string error;
    channels_ = channels;
    device_ = engine::OpenAlBackend::openLoopback(kRate, channels, error);
    if (!device_) GTEST_SKIP() << error;
  }
  Channels render(engine::OpenAlBackend& al, int frames, int settle = 2048) {
    return ::render(al, channels_, frames, settle);
  }
  std::shared_ptr<engine::AudioClip> tone(float hz) {
    return std::make_shared<engine::AudioClip>("tone", 1, kRate, audio_test::sine(hz, kRate, 1));
  }
  // Hands the device to an audio system on the engine; scenes then play through it.
  engine::OpenAlBackend& playScenesThroughDevice() {
    engine::registerAudioComponents(eng().types());
    audio_test::writeTone(assetDir() / "sounds" / "tone.wav", 1, 441);
    eng().addSystem(std::make_unique<engine::AudioLibrary>(eng(), true));
    engine::OpenAlBackend& al = *device_;
    eng().addSystem(std::make_unique<engine::AudioSystem>(eng(), std::move(device_)));
    return al;
  }

  std::unique_ptr<engine::OpenAlBackend> device_;
  int channels_ = 2;
};

TEST_F(OpenAlLoopbackTest, PitchTwoDoublesTheFrequency) {
  auto clip = tone(441);
  engine::VoiceSettings s;
  s.loop = true;
  engine::VoiceId v = device_->start(clip, s, 0);
  ASSERT_NE(v, 0u);
  const float base = frequency(render(*device_, kRate / 2)[0]);
  EXPECT_NEAR(base, 441, 4);

  s.pitch = 2;
  device_->update(v, s);
  const float doubled = frequency(render(*device_, kRate / 2)[0]);
  EXPECT_NEAR(doubled / base, 2, 0.02);
  EXPECT_TRUE(device_->playing(v));

  device_->stop(v);
  EXPECT_FALSE(device_->playing(v));
  EXPECT_EQ(peak(render(*device_, 1024)[0]), 0);
}

TEST_F(OpenAlLoopbackTest, AClipThatEndsFreesItsVoice) {
  auto clip = std::make_shared<engine::AudioClip>("short", 1, kRate, audio_test::sine(441, kRate, 0.05f));
  engine::VoiceId v = device_->start(clip, {}, 0);
  ASSERT_TRUE(device_->playing(v));
  render(*device_, 4096, 0);
  device_->advance(0);
  EXPECT_FALSE(device_->playing(v));
}

TEST_F(OpenAlLoopbackTest, ListenerVolumeZeroRendersSilence) {
  engine::OpenAlBackend& al = playScenesThroughDevice();
  loadSceneJson(R"({"objects": [
    {"name": "Music", "components": [{"type": "AudioSource", "clip": "tone.wav", "loop": true}]}]})");
  frames(1);
  EXPECT_GT(rms(render(al, 4096)[0]), 0.1f);

  eng().setListenerVolume(0);
  frames(1);
  Channels muted = render(al, 4096);
  EXPECT_EQ(peak(muted[0]), 0);
  EXPECT_EQ(peak(muted[1]), 0);

  eng().setListenerVolume(1);
  frames(1);
  EXPECT_GT(rms(render(al, 4096)[0]), 0.1f);
}

TEST_F(OpenAlLoopbackTest, SoundsComeFromTheirSideOfTheListener) {
  engine::OpenAlBackend& al = playScenesThroughDevice();
  enum class Side { Left, Middle, Right };
  struct Case {
    const char* what;
    float listenerYaw;
    const char* position;
    float blend;
    Side side;
  };
  const std::vector<Case> cases = {
      {"to the right", 0, "[5, 0, 0]", 1, Side::Right},
      {"to the left", 0, "[-5, 0, 0]", 1, Side::Left},
      {"ahead of a listener turned right is on its left", 90, "[0, 0, 5]", 1, Side::Left},
      {"behind a listener turned right is on its right", 90, "[0, 0, -5]", 1, Side::Right},
      {"a 2D sound sits in the middle", 0, "[5, 0, 0]", 0, Side::Middle},
  };
  for (const auto& c : cases) {
    const std::string yaw = std::to_string(c.listenerYaw), blend = std::to_string(c.blend);
    loadSceneJson(R"({"objects": [
      {"name": "Ears", "rotation": [0, )" +
                  yaw + R"(, 0], "components": [{"type": "AudioListener"}]},
      {"name": "Horn", "position": )" +
                  c.position + R"(, "components": [
        {"type": "AudioSource", "clip": "tone.wav", "loop": true, "minDistance": 10, "spatialBlend": )" +
                  blend + "}]}]}");
    frames(1);
    Channels out = render(al, 8192);
    const float rightOverLeft = rms(out[1]) / rms(out[0]);
    switch (c.side) {
      case Side::Right:
        EXPECT_GT(rightOverLeft, 2) << c.what;
        break;
      case Side::Left:
        EXPECT_LT(rightOverLeft, 0.5f) << c.what;
        break;
      case Side::Middle:
        EXPECT_NEAR(rightOverLeft, 1, 0.02) << c.what;
        break;
    }
  }
}

// Stereo cannot tell front from back; four speakers can, which checks the change of handedness.
TEST_F(OpenAlLoopbackTest, SoundsAheadComeFromTheFrontSpeakers) {
  open(4);
  if (IsSkipped()) return;
  engine::OpenAlBackend& al = playScenesThroughDevice();
  for (const float z : {5.0f, -5.0f}) {
    const std::string position = "[0, 0, " + std::to_string(z) + "]";
    loadSceneJson(R"({"objects": [
      {"name": "Ears", "components": [{"type": "AudioListener"}]},
      {"name": "Horn", "position": )" +
                  position + R"(, "components": [
        {"type": "AudioSource", "clip": "tone.wav", "loop": true, "minDistance": 10, "spatialBlend": 1}]}]})");
    frames(1);
    Channels out = render(al, 8192);
    const float front = rms(out[0]) + rms(out[1]), back = rms(out[2]) + rms(out[3]);
    EXPECT_GT(z > 0 ? front / back : back / front, 2) << (z > 0 ? "ahead" : "behind");
  }
}

}  // namespace

// The bike's sound: the start, the two engine loops re-pitched with the revs, the restart key, the
// gear clunk and the skid, on the headless audio system.

#include "game/bike/bike_audio.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/audio/audio_system.h"
#include "engine/audio/audio_test_files.h"
#include "engine/audio/null_audio_backend.h"
#include "game/bike/bike_fixture.h"

namespace {

using testing_support::BikeFixture;
using testing_support::BikeOptions;

// Runs the bike's sound component on a headless backend that counts the starts of each clip and
// keeps the settings given to each voice. SetUp writes the tones, loads a bike whose controller is
// off and fixes the limits the sound is scaled by. A test then writes revs, gear, grip, brake or
// speed straight into the bike, steps once and compares sources, voices and start counts. Start
// counts add up over a whole test, so later expectations include earlier starts.
class BikeAudioTest : public BikeFixture {
 protected:
  // The controller is switched off: the revs, gear, speed, grip and brake are the test's.
  void SetUp() override {
    // The tones are written before the bike is loaded, so the clips named in the scene exist by
    // then. Each has its own file name because starts are counted by name.
    for (const char* clip : {"idle", "high", "skid"})
      audio_test::writeTone(assetDir() / "sounds" / (std::string(clip) + ".wav"), 1);
    audio_test::writeTone(assetDir() / "sounds" / "start.wav", 0.5f, 300);
    audio_test::writeTone(assetDir() / "sounds" / "gear.wav", 0.1f, 900);
    BikeOptions o;
    o.controllerEnabled = false;
    o.extraComponents = R"(,
      {"type": "AudioSource", "clip": "idle.wav", "loop": true, "playOnCreate": false},
      {"type": "BikeAudio", "engineStartSound": "start.wav", "gearingSound": "gear.wav", "IdleRPM": "idle.wav",
       "highRPM": "high.wav", "skid": "skid.wav"})";
    loadBike(o);
    backend_ = dynamic_cast<engine::NullAudioBackend*>(&eng().system<engine::AudioSystem>()->backend());
    // A fatal failure in SetUp keeps the test body from running, so no test uses a null backend_.
    ASSERT_NE(backend_, nullptr);
    bike().MaxEngineRPM = testing_support::kMaxEngineRPM;
    // The skid test relies on this value: a front brake torque of 1500 counts as full, 1499 does
    // not.
    bike().frontBrakePower = 1500;
    front().brakeTorque = 0;
  }
  game::BikeAudio& audio() { return *obj("Bike")->getComponent<game::BikeAudio>(); }
  engine::AudioSource& engineSource() { return *audio().engineSource; }
  engine::AudioSource& high() { return *audio().highRPMAudio; }
  engine::AudioSource& skid() { return *audio().skidSound; }
  int starts(const std::string& clip) const { return backend_->startCount(clip); }
  void holdKey(const std::string& key, bool down) { eng().input().queueKey(key, down); }

  engine::NullAudioBackend* backend_ = nullptr;
};

TEST_F(BikeAudioTest, StartsWithTheStartSoundAndRunsBothLoopsOneSecondLater) {
  // Set before the first step, so the sound takes gear 2 as its starting point. The zero count for
  // gear.wav at the end shows that this was not heard as a shift.
  bike().CurrentGear = 2;
  step();
  EXPECT_EQ(starts("start.wav"), 1);
  EXPECT_TRUE(engineSource().isPlaying());
  // isPlaying also covers the one-shot start sound, while clipPlaying covers only the source's own
  // clip, here the idle loop that is still to come.
  EXPECT_FALSE(engineSource().clipPlaying());
  EXPECT_EQ(audio().lastGear, 2);
  // The scene's source is the engine's; the two added after it belong to the loops and the skid.
  EXPECT_EQ(&engineSource(), obj("Bike")->getComponent<engine::AudioSource>());
  EXPECT_TRUE(high().loop);
  EXPECT_EQ(high().clip->name(), "high.wav");
  EXPECT_FALSE(skid().loop);
  EXPECT_EQ(skid().clip->name(), "skid.wav");
  EXPECT_FALSE(high().isPlaying());
  EXPECT_FALSE(skid().isPlaying());

  // 0.9 s stops just short of the one-second delay and the next 0.2 s goes past it.
  runSeconds(0.9f);
  EXPECT_FALSE(engineSource().clipPlaying());
  EXPECT_FALSE(high().isPlaying());
  runSeconds(0.2f);
  EXPECT_TRUE(engineSource().clipPlaying());
  EXPECT_EQ(engineSource().clip->name(), "idle.wav");
  EXPECT_TRUE(high().clipPlaying());
  EXPECT_EQ(starts("idle.wav"), 1);
  EXPECT_EQ(starts("high.wav"), 1);
  EXPECT_EQ(starts("skid.wav"), 0);
  EXPECT_EQ(starts("gear.wav"), 0);
}

TEST_F(BikeAudioTest, TheRevsSetPitchAndVolumeOfBothLoopsBySize) {
  struct Case {
    float rpm;
    float enginePitch, engineVolume, highPitch, highVolume;
  };
  const float max = testing_support::kMaxEngineRPM;
  // With share = |rpm| / max, the idle loop gets pitch 1 + share and volume 1 − share, and the
  // high loop gets share for both. A quarter of the maximum gives 1.25 and 0.75 against 0.25 and
  // 0.25.
  const Case cases[] = {
      {0, 1, 1, 0, 0},
      {max, 2, 0, 1, 1},
      {max / 4, 1.25f, 0.75f, 0.25f, 0.25f},
      {-max / 2, 1.5f, 0.5f, 0.5f, 0.5f},  // rolling backwards counts by its size
      {-max, 2, 0, 1, 1},
  };
  // Both loops must be running before the table starts, since the voice settings are read from
  // their live voices.
  runSeconds(1.2f);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rpm);
    bike().EngineRPM = c.rpm;
    step();
    EXPECT_FLOAT_EQ(engineSource().pitch, c.enginePitch);
    EXPECT_FLOAT_EQ(engineSource().volume, c.engineVolume);
    EXPECT_FLOAT_EQ(high().pitch, c.highPitch);
    EXPECT_FLOAT_EQ(high().volume, c.highVolume);
    // What the sound output was given for the loops this frame.
    const engine::VoiceSettings* idleVoice = backend_->settings(engineSource().voice());
    const engine::VoiceSettings* highVoice = backend_->settings(high().voice());
    ASSERT_TRUE(idleVoice && highVoice);
    EXPECT_NEAR(idleVoice->pitch, c.enginePitch, 1e-5);
    EXPECT_NEAR(idleVoice->gain, c.engineVolume, 1e-5);
    EXPECT_NEAR(highVoice->gain, c.highVolume, 1e-5);
  }
}

TEST_F(BikeAudioTest, HoldingRRestartsTheStartSoundEveryFrameAndEachRestartsTheLoopsASecondLater) {
  runSeconds(1.2f);
  ASSERT_EQ(starts("idle.wav"), 1);
  // Half revs would give pitch 1.5, so the pitch of 1 seen while the key is held can only come
  // from the restart.
  bike().EngineRPM = testing_support::kMaxEngineRPM / 2;
  holdKey("r", true);
  for (int frame = 1; frame <= 3; ++frame) {
    step();
    EXPECT_EQ(starts("start.wav"), 1 + frame);
    EXPECT_FALSE(engineSource().clipPlaying());  // the idle loop was stopped
    EXPECT_FLOAT_EQ(engineSource().pitch, 1);
    // Stopping the source also ended the start sound of the frame before.
    EXPECT_EQ(backend_->voiceCount(), 2u) << "this frame's start sound and the high loop";
  }
  holdKey("r", false);
  step();
  EXPECT_EQ(starts("start.wav"), 4);
  EXPECT_FLOAT_EQ(engineSource().pitch, 1.5f);

  // Each held frame queued one sequence; 1 second after its frame each restarts the idle loop.
  runSeconds(0.9f);
  // Even the first held frame is still less than a second back. After the next 0.2 s all three
  // delays have run out: 1 start from the beginning plus 3 makes 4.
  EXPECT_EQ(starts("idle.wav"), 1);
  runSeconds(0.2f);
  EXPECT_EQ(starts("idle.wav"), 4);
  EXPECT_EQ(starts("high.wav"), 4);
  EXPECT_TRUE(engineSource().clipPlaying());
}

TEST_F(BikeAudioTest, AGearUpAndBackDownInTwoFramesClunksTwice) {
  // The first step records gear 0 as the last gear; the shift to 1 is then a change from a known
  // gear.
  step();
  bike().CurrentGear = 1;
  step();
  EXPECT_EQ(starts("gear.wav"), 1);
  EXPECT_EQ(audio().lastGear, 1);
  bike().CurrentGear = 0;
  step();
  EXPECT_EQ(starts("gear.wav"), 2);
  EXPECT_EQ(audio().lastGear, 0);
  step();
  EXPECT_EQ(starts("gear.wav"), 2);
  // Played over the engine, not instead of it.
  EXPECT_EQ(engineSource().clip->name(), "idle.wav");
}

TEST_F(BikeAudioTest, TheSkidPlaysWhileTheRearSlidesOrTheFrontBrakeIsFullAndNeverAtOneKmhOrLess) {
  struct Step {
    const char* what;
    float rearStiffness, frontBrake, kmh;
    bool playing, rear, front;
    int starts;
  };
  // The rows build on each other: flags and start counts carry over. One source serves both
  // wheels, and each wheel that begins to skid starts it once, so row four goes from 1 to 2 and
  // row eight, where both begin in the same step, from 2 to 4. A rear wheel that grips again stops
  // the sound even though the front flag stays set.
  const Step steps[] = {
      {"rear grip at 0.5 is no slide", 0.5f, 0, 30, false, false, false, 0},
      {"rear slides", 0.49f, 0, 30, true, true, false, 1},
      {"still sliding: no restart", 0.3f, 0, 30, true, true, false, 1},
      {"the front brake at full restarts the shared sound", 0.3f, 1500, 30, true, true, true, 2},
      {"the rear grips again: both go quiet", 0.6f, 1500, 30, false, false, true, 2},
      {"the front brake eases", 0.6f, 1499, 30, false, false, false, 2},
      {"sliding at 1 km/h", 0.1f, 1500, 1, false, false, false, 2},
      {"sliding again above 1 km/h", 0.1f, 1500, 1.1f, true, true, true, 4},
      {"slowing to 1 km/h stops it", 0.1f, 1500, 1, false, false, false, 4},
  };
  step();
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    rear().sidewaysFriction.stiffness = s.rearStiffness;
    front().brakeTorque = s.frontBrake;
    bike().bikeSpeed = s.kmh;
    step();
    EXPECT_EQ(skid().clipPlaying(), s.playing);
    EXPECT_EQ(audio().isSkidingRear, s.rear);
    EXPECT_EQ(audio().isSkidingFront, s.front);
    EXPECT_EQ(starts("skid.wav"), s.starts);
  }
}

}  // namespace

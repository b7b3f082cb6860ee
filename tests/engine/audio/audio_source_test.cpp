/*
 * Plays real clips through sources on the null backend and checks both the sources and the voices
 * they hold there. Frames move the playing time on and pass volume, pitch and placement from the
 * components to the voices, so the tests change a field, run a frame and then read the backend.
 * Whether something plays can be read straight after play, stop or a change of the active state,
 * without a frame between.
 */
#include "engine/audio/audio_source.h"

#include <gtest/gtest.h>

#include "engine/audio/audio_components.h"
#include "engine/audio/audio_listener.h"
#include "engine/audio/audio_system.h"
#include "engine/audio/audio_test_files.h"
#include "engine/audio/null_audio_backend.h"
#include "support/engine_fixture.h"

namespace {

using engine::AudioSource;

// Sources on a headless audio system: a half-second tone and a tenth-of-a-second blip.
class AudioSourceTest : public testing_support::EngineFixture {
 protected:
  // The types must be registered before a scene names them. The cast gives null if the system was
  // built with another backend, and backend() dereferences the result without a check.
  AudioSourceTest() {
    engine::registerAudioComponents(eng().types());
    audio_test::writeTone(assetDir() / "sounds" / "tone.wav", 0.5f);
    audio_test::writeTone(assetDir() / "sounds" / "blip.wav", 0.1f, 880);
    backend_ = dynamic_cast<engine::NullAudioBackend*>(&engine::addAudioSystems(eng(), true).backend());
  }
  // The object must exist; the source is null if the object has none.
  AudioSource* source(const std::string& path) { return obj(path)->getComponent<AudioSource>(); }
  // Looks a clip up in the same library the scenes use. A failed lookup is recorded, and the null
  // clip is still returned.
  std::shared_ptr<engine::AudioClip> clip(const std::string& name) {
    std::string error;
    auto c = engine::audioLibrary(eng()).get(name, error);
    EXPECT_TRUE(c) << error;
    return c;
  }
  engine::NullAudioBackend& backend() { return *backend_; }

  engine::NullAudioBackend* backend_ = nullptr;
};

TEST_F(AudioSourceTest, PlaysOnCreationAndEndsAtTheClipsEndUnlessLooping) {
  loadSceneJson(R"({"objects": [
    {"name": "Once", "components": [{"type": "AudioSource", "clip": "tone.wav"}]},
    {"name": "Loop", "components": [{"type": "AudioSource", "clip": "tone.wav", "loop": true}]},
    {"name": "Quiet", "components": [{"type": "AudioSource", "clip": "tone.wav", "playOnCreate": false}]},
    {"name": "Off", "active": false, "components": [{"type": "AudioSource", "clip": "tone.wav"}]}]})");
  // The sources play as soon as the scene is loaded, before a frame has run, unless "playOnCreate"
  // is false or the object is inactive.
  EXPECT_TRUE(source("Once")->isPlaying());
  EXPECT_TRUE(source("Loop")->isPlaying());
  EXPECT_FALSE(source("Quiet")->isPlaying());
  EXPECT_FALSE(source("Off")->isPlaying());

  // Just short of the tone's half second, so the source that plays once is still going.
  runSeconds(0.45f);
  EXPECT_TRUE(source("Once")->isPlaying());
  EXPECT_NEAR(source("Once")->time(), 0.45f, 1e-3);

  runSeconds(0.15f);
  EXPECT_FALSE(source("Once")->isPlaying());
  // 0.6 s have passed in all. A source that has ended goes back to time 0, while the looping one
  // is 0.6 - 0.5 = 0.1 into its second round.
  EXPECT_EQ(source("Once")->time(), 0);
  EXPECT_TRUE(source("Loop")->isPlaying());
  EXPECT_NEAR(source("Loop")->time(), 0.1f, 1e-3);

  source("Quiet")->play();
  EXPECT_TRUE(source("Quiet")->isPlaying());
  source("Quiet")->stop();
  EXPECT_FALSE(source("Quiet")->isPlaying());
}

TEST_F(AudioSourceTest, OneShotsPlayOverTheClipWithoutCuttingIt) {
  loadSceneJson(R"({"objects": [
    {"name": "Engine", "components": [{"type": "AudioSource", "clip": "tone.wav", "loop": true}]},
    {"name": "Empty", "components": [{"type": "AudioSource"}]}]})");
  frames(3);
  const float before = source("Engine")->time();
  source("Engine")->playOneShot(clip("blip.wav"));
  source("Engine")->playOneShot(clip("blip.wav"), 0.5f);
  source("Empty")->playOneShot(clip("blip.wav"));
  // One voice for the looping tone, two for the blips over it and one for the blip on the source
  // without a clip.
  EXPECT_EQ(backend().voiceCount(), 4u);
  EXPECT_TRUE(source("Empty")->isPlaying());
  // isPlaying counts one-shots, while clipPlaying asks only about the source's own clip.
  EXPECT_FALSE(source("Empty")->clipPlaying());

  // Longer than the 0.1 s blip, so the three one-shots have ended and only the loop keeps its
  // voice.
  runSeconds(0.15f);
  EXPECT_EQ(backend().voiceCount(), 1u);
  EXPECT_FALSE(source("Empty")->isPlaying());
  EXPECT_TRUE(source("Engine")->clipPlaying());
  // The loop went on undisturbed. Three frames and 0.15 s come to about 0.2 s, so it has not
  // wrapped yet.
  EXPECT_NEAR(source("Engine")->time(), before + 0.15f, 1e-3);

  // Stop ends the one-shots too.
  source("Engine")->playOneShot(clip("blip.wav"));
  source("Engine")->stop();
  EXPECT_FALSE(source("Engine")->isPlaying());
  EXPECT_EQ(backend().voiceCount(), 0u);
}

TEST_F(AudioSourceTest, StopsWhenDeactivatedOrDestroyedAndRestartsWhenActiveAgain) {
  loadSceneJson(R"({"objects": [
    {"name": "Bike", "components": [{"type": "AudioSource", "clip": "tone.wav", "loop": true}],
     "children": [{"name": "Horn", "components": [{"type": "AudioSource", "clip": "tone.wav", "loop": true}]}]}]})");
  runSeconds(0.2f);
  // Only the parent is switched off, but the horn below it must fall silent too.
  obj("Bike")->setActive(false);
  EXPECT_FALSE(source("Bike")->isPlaying());
  EXPECT_FALSE(source("Bike/Horn")->isPlaying());
  EXPECT_EQ(backend().voiceCount(), 0u);

  obj("Bike")->setActive(true);
  EXPECT_TRUE(source("Bike")->isPlaying());
  // The source starts again from the beginning and does not resume at 0.2.
  EXPECT_EQ(source("Bike")->time(), 0);

  // Disabling the component alone stops its voice; the bike's own sound remains.
  source("Bike/Horn")->setEnabled(false);
  EXPECT_EQ(backend().voiceCount(), 1u);
  eng().destroy(obj("Bike"));
  // The voice is checked after a frame has run, not straight after the call to destroy.
  frames(1);
  EXPECT_EQ(backend().voiceCount(), 0u);
}

TEST_F(AudioSourceTest, PitchMovesTimeOnFasterFromTheNextFrame) {
  loadSceneJson(R"({"objects": [
    {"name": "A", "components": [{"type": "AudioSource", "clip": "tone.wav", "loop": true}]},
    {"name": "B", "components": [{"type": "AudioSource", "clip": "tone.wav", "loop": true, "pitch": 2}]}]})");
  runSeconds(0.1f);
  EXPECT_NEAR(source("A")->time(), 0.1f, 1e-3);
  // At pitch 2 the clip passes twice as fast: 0.2 s of it in 0.1 s.
  EXPECT_NEAR(source("B")->time(), 0.2f, 1e-3);
  source("A")->pitch = 2;
  runSeconds(0.1f);
  // The first 0.1 s was played at pitch 1 and the next at 2, so the time is 0.1 + 0.2 = 0.3. The
  // new pitch does not rescale what was already played.
  EXPECT_NEAR(source("A")->time(), 0.3f, 1e-3);
  EXPECT_NEAR(source("B")->time(), 0.4f, 1e-3);
}

TEST_F(AudioSourceTest, SourcesAddedAtRunTimePlayAndTakeVolumeChanges) {
  loadSceneJson(R"({"objects": [{"name": "Pickup"}]})");
  // The component is added before it has a clip, so the test sets its fields and then calls play
  // itself.
  auto* s = obj("Pickup")->addComponent<AudioSource>();
  s->clip = clip("tone.wav");
  s->loop = true;
  s->volume = 0.3f;
  s->play();
  ASSERT_TRUE(s->isPlaying());
  // The settings are read after a frame, here and after the change of volume below.
  frames(1);
  const engine::VoiceSettings* v = backend().settings(s->voice());
  ASSERT_TRUE(v);
  EXPECT_FLOAT_EQ(v->gain, 0.3f);
  EXPECT_TRUE(v->loop);
  s->volume = 0.6f;
  frames(1);
  EXPECT_FLOAT_EQ(backend().settings(s->voice())->gain, 0.6f);
}

TEST_F(AudioSourceTest, TheListenerFollowsTheCameraAndCarriesTheListenerVolume) {
  // The siren is 3 units to the listener's right, and its "spatialBlend" of 1 makes distance and
  // direction count.
  loadSceneJson(R"({"objects": [
    {"name": "Camera", "position": [0, 0, -10], "components": [{"type": "AudioListener"}]},
    {"name": "Siren", "position": [3, 0, -10], "components": [
      {"type": "AudioSource", "clip": "tone.wav", "loop": true, "spatialBlend": 1}]}]})");
  eng().setListenerVolume(0.5f);
  frames(1);
  EXPECT_FLOAT_EQ(backend().listenerGain(), 0.5f);
  const engine::VoiceSettings* v = backend().settings(source("Siren")->voice());
  ASSERT_TRUE(v);
  // The gain is one over the distance, here 3. The listener volume of 0.5 is not part of it, as it
  // is kept apart in listenerGain.
  EXPECT_NEAR(v->gain, 1.0f / 3, 1e-4);
  EXPECT_NEAR(v->direction.x, 1, 1e-4);

  // Without a listener the sound is heard from the origin.
  obj("Camera")->setActive(false);
  eng().setListenerVolume(0);
  frames(1);
  EXPECT_EQ(backend().listenerGain(), 0);
  v = backend().settings(source("Siren")->voice());
  // From the origin the siren at (3, 0, -10) is sqrt(9 + 100) away, about 10.44. The direction's z
  // is then -10 / 10.44, about -0.96.
  EXPECT_NEAR(v->gain, 1 / std::sqrt(109.0f), 1e-4);
  EXPECT_LT(v->direction.z, -0.9f);
}

TEST_F(AudioSourceTest, EachBusScalesItsSourcesUnderTheListenerVolume) {
  // "Tune" is on bus 1, which is the music bus; "Engine" names none and plays as an effect.
  loadSceneJson(R"({"objects": [
    {"name": "Tune", "components": [{"type": "AudioSource", "clip": "tone.wav", "loop": true, "volume": 0.5, "bus": 1}]},
    {"name": "Engine", "components": [{"type": "AudioSource", "clip": "tone.wav", "loop": true, "volume": 0.8}]},
    {"name": "Odd", "components": [{"type": "AudioSource", "clip": "tone.wav", "loop": true, "bus": 7}]}]})");
  auto& audio = *eng().system<engine::AudioSystem>();
  audio.setBusVolume(engine::AudioBus::Music, 0.4f);
  audio.setBusVolume(engine::AudioBus::Effects, 0.25f);
  // Muting the listener must leave the voices' own gains as they are, which the next three checks
  // show.
  eng().setListenerVolume(0);
  frames(1);
  // The source's volume times its bus: 0.5 * 0.4 = 0.2 for the music and 0.8 * 0.25 = 0.2 for the
  // engine.
  EXPECT_FLOAT_EQ(backend().settings(source("Tune")->voice())->gain, 0.2f);
  EXPECT_FLOAT_EQ(backend().settings(source("Engine")->voice())->gain, 0.2f);
  EXPECT_FLOAT_EQ(backend().settings(source("Odd")->voice())->gain, 0.25f) << "an unknown bus plays as effects";
  EXPECT_EQ(backend().listenerGain(), 0) << "the listener volume still mutes everything";
  // A change is heard in the next frame, also by one-shots started before it.
  source("Engine")->playOneShot(clip("blip.wav"));
  audio.setBusVolume(engine::AudioBus::Effects, 2);  // held to 1
  eng().setListenerVolume(1);
  frames(1);
  // With the bus held to 1 the gain is the source's own 0.8. The music bus was not touched, so the
  // tune keeps 0.2.
  EXPECT_FLOAT_EQ(backend().settings(source("Engine")->voice())->gain, 0.8f);
  EXPECT_FLOAT_EQ(backend().settings(source("Tune")->voice())->gain, 0.2f);
  EXPECT_EQ(backend().listenerGain(), 1);
}

}  // namespace

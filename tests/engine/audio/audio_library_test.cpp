/*
 * Checks how scenes get their sounds by file name from the audio library. Sources that name the
 * same file share one clip, which by default knows its length but holds no samples; a library
 * built to load them holds the samples too. A name that cannot be used fails the scene load and
 * puts the reason in the log.
 */
#include "engine/audio/audio_library.h"

#include <gmock/gmock.h>

#include "engine/audio/audio_components.h"
#include "engine/audio/audio_source.h"
#include "engine/audio/audio_test_files.h"
#include "support/engine_fixture.h"

namespace {

using testing::HasSubstr;

class AudioLibraryTest : public testing_support::EngineFixture {
 protected:
  AudioLibraryTest() {
    engine::registerAudioComponents(eng().types());
    audio_test::writeTone(assetDir() / "sounds" / "beep.wav", 0.25f);
  }
  // The name is pasted into the JSON as it is, so it must not need escaping.
  std::string sceneWithClip(const std::string& clip) {
    return R"({"objects": [{"name": "A", "components": [{"type": "AudioSource", "clip": ")" + clip + R"("}]}]})";
  }
};

TEST_F(AudioLibraryTest, ScenesNameClipsByFileAndShareThem) {
  loadSceneJson(R"({"objects": [
    {"name": "A", "components": [{"type": "AudioSource", "clip": "beep.wav"}]},
    {"name": "B", "components": [{"type": "AudioSource", "clip": "beep.wav"}]},
    {"name": "C", "components": [{"type": "AudioSource", "clip": null}]}]})");
  auto a = obj("A")->getComponent<engine::AudioSource>()->clip;
  ASSERT_TRUE(a);
  // Compares pointers: both sources hold the same clip, not two equal ones.
  EXPECT_EQ(a, obj("B")->getComponent<engine::AudioSource>()->clip);
  EXPECT_FALSE(obj("C")->getComponent<engine::AudioSource>()->clip);
  // The library made on first use reads headers only: the length is known, no samples are held.
  EXPECT_EQ(a->name(), "beep.wav");
  EXPECT_FALSE(a->hasSamples());
  EXPECT_FLOAT_EQ(a->length(), 0.25f);
}

TEST_F(AudioLibraryTest, LoadsSamplesWhenAskedTo) {
  // Added before the first lookup, so that this library answers and not one made on first use.
  eng().addSystem(std::make_unique<engine::AudioLibrary>(eng(), true));
  std::string error;
  auto clip = engine::audioLibrary(eng()).get("beep.wav", error);
  ASSERT_TRUE(clip) << error;
  // A quarter of a second at 44100 samples a second.
  EXPECT_EQ(clip->samples().size(), 11025u);
}

TEST_F(AudioLibraryTest, ABadSoundStopsTheSceneLoadWithTheReason) {
  // Only the 12 bytes of the RIFF header, with no chunks after it.
  audio_test::writeFile(assetDir() / "sounds" / "cut.wav", {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'});
  std::filesystem::create_directories(assetDir() / "elsewhere");
  // A real sound file, so the second case is refused for its path and not because the file is
  // missing.
  audio_test::writeTone(assetDir() / "elsewhere" / "x.wav", 0.1f);
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"nope.wav", "no sound file sounds/nope.wav"},
      {"../elsewhere/x.wav", "must be a relative path inside assets/sounds"},
      {"cut.wav", "sound file sounds/cut.wav: damaged file: no format chunk"},
  };
  // The log is not cleared between the cases, so their reasons must differ.
  for (const auto& [name, reason] : cases) {
    writeSceneFile("Bad", sceneWithClip(name));
    EXPECT_FALSE(eng().loadSceneNow("Bad")) << name;
    EXPECT_THAT(logText(), HasSubstr(reason)) << name;
  }
}

}  // namespace

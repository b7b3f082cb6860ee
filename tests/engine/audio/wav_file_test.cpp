#include "engine/audio/wav_file.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/audio/audio_test_files.h"
#include "support/engine_fixture.h"

namespace {

using audio_test::wavBytes;
using audio_test::WavFields;
using testing::HasSubstr;
using testing::StartsWith;

TEST(WavFile, ReadsStereoSamplesPastOtherChunks) {
  WavFields s;
  s.channels = 2;
  s.rate = 22050;
  s.samples = {0, 1, -1, 32767, -32768, 1234};
  s.extraChunk = true;
  std::string error;
  auto clip = engine::decodeWav(wavBytes(s), "pair.wav", error);
  ASSERT_TRUE(clip) << error;
  EXPECT_EQ(clip->name(), "pair.wav");
  EXPECT_EQ(clip->channels(), 2);
  EXPECT_EQ(clip->sampleRate(), 22050);
  EXPECT_EQ(clip->frames(), 3u);
  EXPECT_EQ(clip->samples(), s.samples);
  EXPECT_FLOAT_EQ(clip->length(), 3.0f / 22050);
}

TEST(WavFile, HeaderOnlyKnowsTheLengthButHoldsNoSamples) {
  testing_support::TempDir dir;
  audio_test::writeTone(dir.path() / "tone.wav", 0.5f);
  std::string error;
  auto clip = engine::loadWav(dir.path() / "tone.wav", "tone.wav", false, error);
  ASSERT_TRUE(clip) << error;
  EXPECT_FALSE(clip->hasSamples());
  EXPECT_EQ(clip->frames(), 22050u);
  EXPECT_FLOAT_EQ(clip->length(), 0.5f);

  auto full = engine::loadWav(dir.path() / "tone.wav", "tone.wav", true, error);
  ASSERT_TRUE(full) << error;
  EXPECT_EQ(full->samples().size(), 22050u);

  EXPECT_FALSE(engine::loadWav(dir.path() / "missing.wav", "missing.wav", false, error));
  EXPECT_THAT(error, StartsWith("missing.wav: cannot read"));
}

struct BadFile {
  const char* what;
  std::vector<uint8_t> bytes;
  const char* reason;
};

std::vector<uint8_t> with(void (*change)(WavFields&), size_t keep = SIZE_MAX) {
  WavFields s;
  s.samples = audio_test::sine(440, 44100, 0.01f);
  change(s);
  auto b = wavBytes(s);
  if (keep < b.size()) b.resize(keep);
  return b;
}

TEST(WavFile, RefusesAnythingButWhole16BitPcmWithAReason) {
  const size_t fullSize = with([](WavFields&) {}).size();
  std::vector<uint8_t> notWav = with([](WavFields&) {});
  notWav[8] = 'A';  // "AAVE"
  const std::vector<BadFile> cases = {
      {"empty", {}, "empty file"},
      {"not RIFF/WAVE", notWav, "not a WAV file"},
      {"cut inside the header", with([](WavFields&) {}, 20), "truncated: the file ends inside the format chunk"},
      {"cut inside the samples", with([](WavFields&) {}, fullSize - 100), "truncated: the header promises 882 bytes"},
      {"8-bit", with([](WavFields& s) { s.bits = 8; }), "unsupported format: 8-bit samples"},
      {"24-bit", with([](WavFields& s) { s.bits = 24; }), "unsupported format: 24-bit samples"},
      {"float", with([](WavFields& s) { s.format = 3, s.bits = 32; }), "unsupported format: 32-bit float samples"},
      {"ADPCM", with([](WavFields& s) { s.format = 2; }), "compressed audio (format code 2)"},
      {"six channels", with([](WavFields& s) { s.channels = 6; }), "unsupported format: 6 channels"},
      {"no samples", with([](WavFields& s) { s.dataChunk = false; }), "no data chunk"},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(engine::decodeWav(c.bytes, "clip.wav", error)) << c.what;
    EXPECT_THAT(error, StartsWith("clip.wav: ")) << c.what;
    EXPECT_THAT(error, HasSubstr(c.reason)) << c.what;
  }
}

}  // namespace

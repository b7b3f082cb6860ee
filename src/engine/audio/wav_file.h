#pragma once
// Reads WAV files holding 16-bit PCM, mono or stereo, into audio clips. Anything else (other
// sample sizes, float or compressed data, more channels, damaged files) is refused with a reason.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio_clip.h"

namespace engine {

// The clip in `file`, named `name`; with `withSamples` false only the header is read, so the clip
// knows its length but holds no samples. nullptr and `error` ("<name>: <reason>") on failure.
std::shared_ptr<AudioClip> loadWav(const std::filesystem::path& file, const std::string& name, bool withSamples,
                                   std::string& error);
// The same for WAV bytes held in memory.
std::shared_ptr<AudioClip> decodeWav(const std::vector<uint8_t>& bytes, const std::string& name, std::string& error);

}  // namespace engine

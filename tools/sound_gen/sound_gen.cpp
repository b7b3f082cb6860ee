// Writes the game's sounds as 16-bit mono WAV files: sound_gen [output folder]. The same files
// come out on every run; they are committed under assets/sounds.

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

#include "sounds.h"

#ifndef SOUND_GEN_DEFAULT_DIR
#define SOUND_GEN_DEFAULT_DIR "assets/sounds"
#endif

int main(int argc, char** argv) {
  if (argc > 2 || (argc == 2 && (std::string(argv[1]) == "-h" || std::string(argv[1]) == "--help"))) {
    std::printf("usage: sound_gen [output folder]   (default %s)\n", SOUND_GEN_DEFAULT_DIR);
    // Asking for help is a success; too many arguments give 2, which keeps them apart from the 1
    // of a failed write.
    return argc > 2 ? 2 : 0;
  }
  const std::filesystem::path dir = argc == 2 ? argv[1] : SOUND_GEN_DEFAULT_DIR;
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  // A folder that already exists is no error, so repeated runs pass.
  if (ec) {
    std::fprintf(stderr, "sound_gen: cannot make %s: %s\n", dir.string().c_str(), ec.message().c_str());
    return 1;
  }
  std::vector<sound_gen::Sound> sounds = sound_gen::makeAllSounds();
  // makeAllSounds doesn't include the crash, so it is added here.
  sounds.push_back(sound_gen::crash());
  for (const auto& s : sounds) {
    std::string error;
    // The first failure stops the run; files written before it stay.
    if (!sound_gen::writeWav(dir / s.file, s.samples, s.rate, error)) {
      std::fprintf(stderr, "sound_gen: %s\n", error.c_str());
      return 1;
    }
    const auto l = sound_gen::levels(s.samples);
    // Levels are printed in decibels relative to 1.0: a peak of 0.5 shows as -6.0, and 1.0 as 0.0.
    std::printf("%-22s %5.2f s %5d Hz%s  peak %6.1f dBFS  rms %6.1f dBFS  %s\n", s.file.c_str(),
                static_cast<double>(s.samples.size()) / s.rate, s.rate, s.loop ? " loop" : "     ",
                20 * std::log10(l.peak), 20 * std::log10(l.rms), s.description.c_str());
  }
  return 0;
}

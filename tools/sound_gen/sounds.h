#pragma once
// The recipes for every sound the game ships. Each has its own fixed seed, so the output is the
// same on every run and changing one recipe leaves the others as they were.

#include <string>
#include <vector>

#include "synth.h"

namespace sound_gen {

struct Sound {
  std::string file;
  int rate = 44100;
  bool loop = false;
  std::string description;
  Buffer samples;
};

std::vector<Sound> makeAllSounds();
// The crash, from crash_sound.cpp.
Sound crash();

}  // namespace sound_gen

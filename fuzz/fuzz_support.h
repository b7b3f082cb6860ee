#pragma once
// What the fuzz targets share: a scratch folder for the inputs that the code under test reads as
// files, and a check that turns a broken promise of that code into a crash the fuzzer keeps.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace fuzzing {

// A fresh folder under the temporary directory, one per process, removed when the process ends.
const std::filesystem::path& scratchDir();
// Writes the bytes to `relative` below the scratch folder (making its folders) and returns the path.
std::filesystem::path writeScratchFile(const std::filesystem::path& relative, std::string_view bytes);
// The fuzzer's bytes as text.
std::string_view asText(const uint8_t* data, size_t size);

// Aborts with `what` when `ok` is false: the code under test answered something it promises never to.
void check(bool ok, std::string_view what);

}  // namespace fuzzing

// The entry point each target defines; libFuzzer calls it, and so does the corpus replay.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

#pragma once
// Damaged files the game finds are kept for a look later, never deleted: they are renamed beside
// themselves and the game starts afresh without them.

#include <filesystem>
#include <optional>
#include <span>
#include <string>

namespace engine {

// Whether anything (a file, a folder, a dangling link) stands at `p`.
bool isPresent(const std::filesystem::path& p);
// `p` with `suffix` added to its last part ("progress.db" + "-wal").
std::filesystem::path withSuffix(const std::filesystem::path& p, const std::string& suffix);

// "FILE.damaged-YYYYMMDD-HHMMSS" (local time), with "-2", "-3" … added while that name is taken,
// or taken with any of the `companions` suffixes (files that travel with FILE) appended to it.
std::filesystem::path damagedFileName(const std::filesystem::path& file, std::span<const char* const> companions = {});

// Renames `file` to damagedFileName(file): the new name, or nothing with `why` set.
std::optional<std::filesystem::path> moveDamagedFileAside(const std::filesystem::path& file, std::string& why);

}  // namespace engine

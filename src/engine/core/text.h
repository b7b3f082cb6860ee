#pragma once
// Small text helpers shared by the loaders and the link builders.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

// The text without the white space at either end.
std::string trimmed(std::string_view text);
// Escapes every byte but the unreserved URL characters (letters, digits, "-._~") and those in
// `keep` as %XX, upper-case hex.
std::string percentEncode(std::string_view text, std::string_view keep = {});
// The URL as log lines show it: a user name and password before the host become "***", so
// "https://me:secret@host/a" shows as "https://***@host/a".
std::string shownUrl(std::string_view url);
// The whole file's bytes, or nothing when it cannot be opened.
std::optional<std::string> readFile(const std::filesystem::path& file);

}  // namespace engine

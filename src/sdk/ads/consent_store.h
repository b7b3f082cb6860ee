#pragma once
// The consent module's own small JSON file. It sits outside the app's persistent data directory
// on purpose: purging the app's cache must not make the player answer the consent form again.

#include <filesystem>
#include <string>

#include "sdk/ads/consent_types.h"

namespace sdk::ads {

struct ConsentRecord {
  ConsentStatus status = ConsentStatus::Unknown;
  PrivacyOptionsRequirementStatus privacyOptions = PrivacyOptionsRequirementStatus::Unknown;
  ConsentChoice choice = ConsentChoice::None;
  bool operator==(const ConsentRecord&) const = default;
};

class ConsentStore {
 public:
  // An empty path keeps nothing between runs.
  explicit ConsentStore(std::filesystem::path file) : file_(std::move(file)) {}

  // A missing file gives a fresh record. So does a damaged one, which is renamed to
  // "consent.json.damaged-<date>" beside itself, with *error naming the file, what is wrong and
  // where it went.
  ConsentRecord load(std::string* error) const;
  // Writes a sibling file and renames it over the old one, so a crash never leaves half a record.
  bool save(const ConsentRecord& record, std::string* error) const;

  const std::filesystem::path& file() const { return file_; }

 private:
  std::filesystem::path file_;
};

}  // namespace sdk::ads

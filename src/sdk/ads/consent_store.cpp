/*
 * Turns a consent record into a small versioned JSON file and back, through one table of names per
 * enum that serves both directions. Reading is all or nothing: a file with a wrong version, a
 * missing field or an unlisted name is moved aside and a fresh record comes back, so a partly read
 * consent is never used. Writing goes through a temporary sibling that replaces the real file only
 * once it is complete. Failures are reported as text in the caller's optional error string, and an
 * empty path turns both directions into no-ops.
 */
#include "sdk/ads/consent_store.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <system_error>

#include "engine/core/damaged_file.h"
#include "engine/core/json_text.h"
#include "engine/core/text.h"

namespace sdk::ads {

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Raising this makes load treat existing files as damaged, so players would be asked again unless
// load also learns to read the old number.
constexpr int kFormatVersion = 1;

template <typename Enum>
struct Names {
  Enum value;
  const char* text;
};

// These texts are the file format: after renaming one, files that hold the old text no longer
// load. The first row of each table is also what nameOf falls back to.
constexpr Names<ConsentStatus> kStatusNames[] = {{ConsentStatus::Unknown, "unknown"},
                                                 {ConsentStatus::NotRequired, "not-required"},
                                                 {ConsentStatus::Required, "required"},
                                                 {ConsentStatus::Obtained, "obtained"}};
constexpr Names<PrivacyOptionsRequirementStatus> kPrivacyNames[] = {
    {PrivacyOptionsRequirementStatus::Unknown, "unknown"},
    {PrivacyOptionsRequirementStatus::NotRequired, "not-required"},
    {PrivacyOptionsRequirementStatus::Required, "required"}};
constexpr Names<ConsentChoice> kChoiceNames[] = {
    {ConsentChoice::None, "none"}, {ConsentChoice::Accepted, "accepted"}, {ConsentChoice::Declined, "declined"}};

template <typename Enum, std::size_t N>
std::string nameOf(const Names<Enum> (&names)[N], Enum value) {
  for (const auto& n : names)
    if (n.value == value) return n.text;
  // Reached only for a value outside the table, which is then written as the least committed one,
  // "unknown" or "none".
  return names[0].text;
}

template <typename Enum, std::size_t N>
std::optional<Enum> valueOf(const Names<Enum> (&names)[N], const json& j) {
  if (!j.is_string()) return std::nullopt;
  for (const auto& n : names)
    if (j.get<std::string>() == n.text) return n.value;
  return std::nullopt;
}

// Writes *out only on success and *problem only on failure, so calls can be chained with && and
// the first bad field is the one reported.
template <typename Enum, std::size_t N>
bool readField(const json& j, const char* key, const Names<Enum> (&names)[N], Enum* out, std::string* problem) {
  const auto it = j.find(key);
  if (it == j.end()) {
    *problem = std::string("\"") + key + "\" is missing";
    return false;
  }
  const auto value = valueOf(names, *it);
  if (!value) {
    *problem = std::string("\"") + key + "\" has an unknown value " + it->dump();
    return false;
  }
  *out = *value;
  return true;
}

}  // namespace

std::string toString(ConsentStatus status) { return nameOf(kStatusNames, status); }
std::string toString(PrivacyOptionsRequirementStatus status) { return nameOf(kPrivacyNames, status); }
std::string toString(ConsentChoice choice) { return nameOf(kChoiceNames, choice); }

ConsentRecord ConsentStore::load(std::string* error) const {
  if (file_.empty()) return {};
  std::error_code ec;
  // With the error code overload a check that itself fails returns false, so it ends as a fresh
  // record without a message.
  if (!fs::exists(file_, ec)) return {};
  const std::string where = "consent file \"" + file_.string() + "\"";
  const std::optional<std::string> text = engine::readFile(file_);
  if (!text) {
    if (error) *error = where + ": cannot be opened; consent starts unknown";
    return {};
  }
  std::string problem;
  ConsentRecord record;
  const std::optional<json> j = engine::parseJson(*text, "", problem);
  if (!j) {
    // `problem` says where the text went wrong.
  } else if (!j->is_object()) {
    problem = "not a JSON object";
  } else if (const auto v = j->find("version"); v == j->end() || !v->is_number_integer() || *v != kFormatVersion) {
    // The integer test matters because the JSON library compares numbers by value: 1.0 would equal
    // 1 and pass without it.
    problem = "\"version\" must be " + std::to_string(kFormatVersion);
  } else if (readField(*j, "consentStatus", kStatusNames, &record.status, &problem) &&
             readField(*j, "privacyOptionsRequirement", kPrivacyNames, &record.privacyOptions, &problem) &&
             readField(*j, "choice", kChoiceNames, &record.choice, &problem)) {
    return record;
  }
  // Kept for a look later, and out of the way so that the next launch does not trip over it again.
  std::string why;
  const std::optional<fs::path> aside = engine::moveDamagedFileAside(file_, why);
  if (error)
    *error = where + " is damaged (" + problem + "); " +
             (aside ? "moved it to \"" + aside->string() + "\"" : "left it in place: " + why) +
             "; consent counts as not given and the form is asked again";
  // Not `record`, which may be half filled: with a good "consentStatus" of "obtained" and a
  // "choice" of "maybe", its status is already Obtained when the third field fails.
  return {};
}

bool ConsentStore::save(const ConsentRecord& record, std::string* error) const {
  if (file_.empty()) return true;
  const std::string where = "consent file \"" + file_.string() + "\": ";
  std::error_code ec;
  // The result is not checked here, since a directory that could not be made shows up as a failed
  // open of the temporary file.
  if (file_.has_parent_path()) fs::create_directories(file_.parent_path(), ec);
  const json j = {{"version", kFormatVersion},
                  {"consentStatus", toString(record.status)},
                  {"privacyOptionsRequirement", toString(record.privacyOptions)},
                  {"choice", toString(record.choice)}};
  fs::path temp = file_;
  temp += ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out << j.dump(2) << '\n';
    // Pushes buffered bytes out while the stream state can still be tested; the destructor would
    // swallow a late write error. The inner scope then closes the file before the rename, which
    // Windows needs.
    out.flush();
    if (!out) {
      if (error) *error = where + "cannot be written; consent is kept for this run only";
      fs::remove(temp, ec);
      return false;
    }
  }
  fs::rename(temp, file_, ec);
  if (ec) {
    // The message is built first because the remove below overwrites ec.
    if (error) *error = where + "cannot be replaced (" + ec.message() + "); consent is kept for this run only";
    fs::remove(temp, ec);
    return false;
  }
  return true;
}

}  // namespace sdk::ads

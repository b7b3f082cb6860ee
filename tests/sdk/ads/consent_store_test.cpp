/*
 * Tests the file that keeps the consent record between runs: what is saved comes back, and a file
 * that cannot be understood counts as no consent. load() returns a default record both when there
 * is no file and when the file is damaged, and the error text tells the two apart. A damaged file
 * is also moved aside, so the following load starts without one. The tests work in temporary
 * directories of their own, removed at the end.
 */
#include "sdk/ads/consent_store.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace sdk::ads {
namespace {

namespace fs = std::filesystem;

class ConsentStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "consent_store_test-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override { fs::remove_all(dir_); }

  fs::path dir_;
};

TEST_F(ConsentStoreTest, KeepsARecordAcrossStoresAndCreatesItsDirectory) {
  const ConsentStore store(dir_ / "a" / "b" / "consent.json");
  std::string error;
  EXPECT_EQ(store.load(&error), ConsentRecord{});
  EXPECT_TRUE(error.empty());

  const ConsentRecord record{ConsentStatus::Obtained, PrivacyOptionsRequirementStatus::Required,
                             ConsentChoice::Declined};
  ASSERT_TRUE(store.save(record, &error)) << error;
  // A second store on the same path can know the record from the file alone. No consent.json.tmp
  // may be left next to it.
  EXPECT_EQ(ConsentStore(store.file()).load(&error), record);
  EXPECT_TRUE(error.empty()) << error;
  EXPECT_FALSE(fs::exists(dir_ / "a" / "b" / "consent.json.tmp"));
}

TEST_F(ConsentStoreTest, ADamagedFileIsMovedAsideAndGivesAFreshRecord) {
  // A text is refused as a whole, even where single members are valid. The version 9 text also
  // lacks two members, yet the expected message is about the version. The deep one nests 300,000
  // arrays against a limit of 64 and has to end in an error, not in an exhausted stack.
  const struct {
    const char* what;
    std::string text;
    const char* why;
  } cases[] = {
      {"not JSON", "{", "malformed JSON at line 1, column 2"},
      {"a number beyond a double",
       R"({"choice": "accepted", "consentStatus": "obtained", "privacyOptionsRequirement": "required", )"
       R"("version": 1e999})",
       "the number 1e999 is beyond the range of a double"},
      {"nested 300,000 deep", R"({"version": )" + std::string(300000, '[') + std::string(300000, ']') + "}",
       "nested deeper than 64 levels"},
      {"no object", "[]", "not a JSON object"},
      {"another version", R"({"version": 9, "consentStatus": "obtained"})", "\"version\" must be 1"},
      {"an unknown status",
       R"({"version": 1, "consentStatus": "maybe", "privacyOptionsRequirement": "required", "choice": "none"})",
       "\"consentStatus\" has an unknown value"},
      {"a missing member", R"({"version": 1, "consentStatus": "obtained", "choice": "none"})",
       "\"privacyOptionsRequirement\" is missing"},
  };
  const fs::path file = dir_ / "consent.json";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Clears out the file moved aside in the round before, so that exactly one is found below.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    // The temporary stream closes at the end of the statement, so the text is written out before
    // load() opens the file.
    std::ofstream(file) << c.text;
    std::string error;
    EXPECT_EQ(ConsentStore(file).load(&error), ConsentRecord{});
    EXPECT_NE(error.find("consent file \"" + file.string() + "\" is damaged ("), std::string::npos) << error;
    EXPECT_NE(error.find(c.why), std::string::npos) << error;
    EXPECT_NE(error.find("consent counts as not given"), std::string::npos) << error;
    // Out of the way, next to where it was, whole.
    EXPECT_FALSE(fs::exists(file));
    std::vector<fs::path> aside;
    for (const auto& e : fs::directory_iterator(dir_)) aside.push_back(e.path());
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(aside[0].filename().string().rfind("consent.json.damaged-", 0), 0u) << aside[0];
    EXPECT_NE(error.find("moved it to \"" + aside[0].string() + "\""), std::string::npos) << error;
    std::ifstream in(aside[0]);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), c.text);
    // The next load finds no file: a fresh record without a word.
    error.clear();
    EXPECT_EQ(ConsentStore(file).load(&error), ConsentRecord{});
    EXPECT_EQ(error, "");
  }
}

TEST_F(ConsentStoreTest, AFileThatCannotBeWrittenIsAnError) {
  // A plain file stands where the parent directory would go, so the directory cannot be created
  // and save() has to return false.
  std::ofstream(dir_ / "occupied") << "a file where a directory should be";
  const ConsentStore store(dir_ / "occupied" / "consent.json");
  std::string error;
  EXPECT_FALSE(
      store.save({ConsentStatus::Required, PrivacyOptionsRequirementStatus::Required, ConsentChoice::None}, &error));
  EXPECT_NE(error.find("consent.json"), std::string::npos) << error;
}

TEST_F(ConsentStoreTest, AnEmptyPathKeepsNothing) {
  const ConsentStore store{fs::path{}};
  std::string error;
  // With no path there is nowhere to write, and save() still reports success. The load after it
  // gives a default record, so the store does not hold the answer in memory either.
  EXPECT_TRUE(store.save({ConsentStatus::Obtained, PrivacyOptionsRequirementStatus::Required, ConsentChoice::Accepted},
                         &error));
  EXPECT_EQ(store.load(&error), ConsentRecord{});
}

}  // namespace
}  // namespace sdk::ads

#include "sdk/ads/consent_store.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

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
  EXPECT_EQ(ConsentStore(store.file()).load(&error), record);
  EXPECT_TRUE(error.empty()) << error;
  EXPECT_FALSE(fs::exists(dir_ / "a" / "b" / "consent.json.tmp"));
}

TEST_F(ConsentStoreTest, ADamagedFileGivesAFreshRecordAndSaysWhy) {
  const struct {
    const char* text;
    const char* why;
  } cases[] = {
      {"{", "not valid JSON"},
      {"[]", "not a JSON object"},
      {R"({"version": 9, "consentStatus": "obtained"})", "\"version\" must be 1"},
      {R"({"version": 1, "consentStatus": "maybe", "privacyOptionsRequirement": "required", "choice": "none"})",
       "\"consentStatus\" has an unknown value"},
      {R"({"version": 1, "consentStatus": "obtained", "choice": "none"})", "\"privacyOptionsRequirement\" is missing"},
  };
  const fs::path file = dir_ / "consent.json";
  for (const auto& c : cases) {
    std::ofstream(file, std::ios::trunc) << c.text;
    std::string error;
    EXPECT_EQ(ConsentStore(file).load(&error), ConsentRecord{}) << c.text;
    EXPECT_NE(error.find(file.string()), std::string::npos) << error;
    EXPECT_NE(error.find(c.why), std::string::npos) << c.text << " gave: " << error;
  }
}

TEST_F(ConsentStoreTest, AFileThatCannotBeWrittenIsAnError) {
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
  EXPECT_TRUE(store.save({ConsentStatus::Obtained, PrivacyOptionsRequirementStatus::Required, ConsentChoice::Accepted},
                         &error));
  EXPECT_EQ(store.load(&error), ConsentRecord{});
}

}  // namespace
}  // namespace sdk::ads

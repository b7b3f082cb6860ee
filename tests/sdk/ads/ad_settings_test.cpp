/*
 * Checks how ad network settings are read from JSON and from text. settingsFromJson takes a parsed
 * value and a source name, while loadSettingsFile starts from a path and also has to report files
 * it cannot open or parse. Both signal failure with an empty result and put the reason, led by the
 * source, in the error string. The last tests cover the words accepted for the enum settings and
 * the recognition of test unit ids.
 */
#include "sdk/ads/ad_settings.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

namespace sdk::ads {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

TEST(AdSettingsTest, ReadsEveryFieldAndKeepsDefaultsForMissingOnes) {
  std::string error;
  // The latency of 2 and close delay of 3 differ from the defaults of 0.5 and 5 checked below, so
  // a field that was skipped would show.
  const auto full = settingsFromJson(json::parse(R"({
    "consentRegion": "not-required", "fillRate": 0.25, "latencySeconds": 2, "loadError": "network-error",
    "startFails": true, "consentUpdateError": "offline", "interstitialCloseDelaySeconds": 3, "seed": 42})"),
                                     "test", &error);
  ASSERT_TRUE(full) << error;
  EXPECT_EQ(full->consentRegion, ConsentRegion::NotRequired);
  EXPECT_DOUBLE_EQ(full->fillRate, 0.25);
  EXPECT_DOUBLE_EQ(full->latencySeconds, 2);
  EXPECT_EQ(full->loadError, LoadErrorKind::NetworkError);
  EXPECT_TRUE(full->startFails);
  EXPECT_EQ(full->consentUpdateError, "offline");
  EXPECT_DOUBLE_EQ(full->interstitialCloseDelaySeconds, 3);
  EXPECT_EQ(full->seed, 42u);

  // An empty object is valid input: every field is optional.
  const auto empty = settingsFromJson(json::object(), "test", &error);
  ASSERT_TRUE(empty) << error;
  const AdNetworkSettings defaults;
  EXPECT_EQ(empty->consentRegion, ConsentRegion::Required);
  EXPECT_DOUBLE_EQ(empty->fillRate, defaults.fillRate);
  EXPECT_DOUBLE_EQ(empty->latencySeconds, 0.5);
  EXPECT_DOUBLE_EQ(empty->interstitialCloseDelaySeconds, 5);
  EXPECT_FALSE(empty->consentUpdateError);
}

TEST(AdSettingsTest, RejectsBadFieldsWithAMessageNamingThem) {
  const struct {
    const char* text;
    const char* mustMention;
  } cases[] = {
      {R"({"fillrate": 1})", "unknown setting \"fillrate\""},
      {R"({"fillRate": 1.5})", "fillRate"},
      {R"({"fillRate": "all"})", "\"fillRate\" must be a number"},
      {R"({"latencySeconds": -1})", "latencySeconds"},
      {R"({"consentRegion": "europe"})", "\"consentRegion\" must be"},
      {R"({"loadError": 3})", "\"loadError\" must be a text"},
      {R"({"startFails": "yes"})", "\"startFails\" must be true or false"},
      {R"({"seed": -4})", "\"seed\" must be a whole number"},
      {R"([1, 2])", "must be a JSON object"},
  };
  // Each text is well-formed JSON, so json::parse succeeds and the rejection comes from
  // settingsFromJson. The first case differs from a real field only in the case of one letter,
  // which shows that names must match exactly.
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(settingsFromJson(json::parse(c.text), "ads.json", &error)) << c.text;
    EXPECT_NE(error.find(c.mustMention), std::string::npos) << c.text << " gave: " << error;
    // rfind with position 0 can match only at the very start, which makes this a prefix test.
    EXPECT_EQ(error.rfind("ads.json: ", 0), 0u) << error;
  }
}

TEST(AdSettingsTest, LoadsAFileAndReportsUnreadableOnes) {
  std::string tmpl = (fs::temp_directory_path() / "ad_settings_test-XXXXXX").string();
  // mkdtemp writes the unique name over the X's in place, so it needs a writable buffer, and the
  // path can be taken from it only afterwards.
  ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
  const fs::path dir = tmpl;
  // The temporary stream closes at the end of the statement, so the text is on disk before the
  // file is loaded.
  std::ofstream(dir / "good.json") << R"({"fillRate": 0, "seed": 7})";
  std::ofstream(dir / "bad.json") << R"({"fillRate": )";

  std::string error;
  const auto good = loadSettingsFile(dir / "good.json", &error);
  ASSERT_TRUE(good) << error;
  EXPECT_DOUBLE_EQ(good->fillRate, 0);
  EXPECT_EQ(good->seed, 7u);

  EXPECT_FALSE(loadSettingsFile(dir / "bad.json", &error));
  // The text breaks off after 13 characters, so the missing value is reported at column 14, one
  // past the end.
  EXPECT_NE(error.find("bad.json: malformed JSON at line 1, column 14"), std::string::npos) << error;
  // The syntax is correct, but 1e999 is beyond the range of a double and must be refused, not read
  // as infinity.
  std::ofstream(dir / "huge.json") << R"({"fillRate": 1e999})";
  EXPECT_FALSE(loadSettingsFile(dir / "huge.json", &error));
  EXPECT_NE(error.find("huge.json: malformed JSON at line 1, column 14: the number 1e999"), std::string::npos) << error;
  // The object is level 1 and the first bracket, at column 14, is level 2. Level 65 is therefore
  // the 64th bracket, at column 14 + 63 = 77, where the error is expected.
  std::ofstream(dir / "deep.json") << R"({"fillRate": )" << std::string(300000, '[') << std::string(300000, ']') << "}";
  EXPECT_FALSE(loadSettingsFile(dir / "deep.json", &error));
  EXPECT_NE(error.find("deep.json: malformed JSON at line 1, column 77: nested deeper than 64"), std::string::npos)
      << error;

  EXPECT_FALSE(loadSettingsFile(dir / "missing.json", &error));
  EXPECT_NE(error.find("missing.json: cannot open"), std::string::npos) << error;
  fs::remove_all(dir);
}

TEST(AdSettingsTest, ParsesTheCommandLineSpellings) {
  EXPECT_EQ(consentRegionFromText("required"), ConsentRegion::Required);
  EXPECT_EQ(consentRegionFromText("not-required"), ConsentRegion::NotRequired);
  // Capitals and an underscore are accepted in place of the hyphenated lower-case spelling.
  EXPECT_EQ(consentRegionFromText("Not_Required"), ConsentRegion::NotRequired);
  // An unknown word gives no value instead of falling back to a default region.
  EXPECT_FALSE(consentRegionFromText("maybe"));
  EXPECT_EQ(loadErrorKindFromText("internal-error"), LoadErrorKind::InternalError);
  EXPECT_FALSE(loadErrorKindFromText(""));
}

TEST(AdSettingsTest, TestUnitsAreDistinctAndRecognised) {
  EXPECT_NE(kTestBannerUnitId, kTestInterstitialUnitId);
  EXPECT_TRUE(isTestUnit(kTestBannerUnitId));
  EXPECT_TRUE(isTestUnit(kTestInterstitialUnitId));
  EXPECT_FALSE(isTestUnit("lan-pub-1234567890123456/1111111111"));
}

}  // namespace
}  // namespace sdk::ads

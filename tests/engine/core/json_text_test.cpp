// The one JSON reader: every fault of a text is an error naming the source and the place, and no
// nesting deeper than the limit gets through, however deep the text goes.

#include "engine/core/json_text.h"

#include <gmock/gmock.h>

#include <fstream>

#include "engine/core/log.h"
#include "engine/core/settings.h"
#include "support/engine_fixture.h"

namespace {

using engine::JsonComments;
using engine::parseJson;
using testing::HasSubstr;

std::string nested(size_t levels, const std::string& open, const std::string& close) {
  std::string out;
  out.reserve(levels * (open.size() + close.size()) + 1);
  for (size_t i = 0; i < levels; ++i) out += open;
  out += "1";
  for (size_t i = 0; i < levels; ++i) out += close;
  return out;
}

TEST(JsonTextTest, BadTextGivesOneErrorWithSourcePlaceAndReason) {
  struct Case {
    const char* what;
    std::string text;
    std::string error;  // the whole error, or its start when it ends in "..."
  };
  const Case cases[] = {
      {"a syntax error", "{\n  \"a\": [1,,2]\n}",
       "feed.json: malformed JSON at line 2, column 11: syntax error while parsing value - unexpected ','; "
       "expected '[', '{', or a literal"},
      {"a number beyond a double", R"({"version": 1e999})",
       "feed.json: malformed JSON at line 1, column 13: the number 1e999 is beyond the range of a double"},
      {"a negative one", "[0,\n -2.5e400]",
       "feed.json: malformed JSON at line 2, column 2: the number -2.5e400 is beyond the range of a double"},
      {"arrays 300,000 deep", std::string(300000, '['),
       "feed.json: malformed JSON at line 1, column 65: nested deeper than 64 levels"},
      {"objects 300,000 deep", nested(300000, "{\"a\": ", "}"),
       "feed.json: malformed JSON at line 1, column 385: nested deeper than 64 levels"},
      {"one level too deep", nested(65, "[", "]"),
       "feed.json: malformed JSON at line 1, column 65: nested deeper than 64 levels"},
      {"nothing", "", "feed.json: malformed JSON at line 1, column 1: syntax error while parsing value - ..."},
      {"text after the value", "{} {}", "feed.json: malformed JSON at line 1, column 4: syntax error ..."},
      {"a comment where none may be", "{\"a\": 1 // note\n}", "feed.json: malformed JSON at line 1, column 9: ..."},
      {"a byte that is no UTF-8", "[\"\xff\"]",
       "feed.json: malformed JSON at line 1, column 3: syntax error while parsing value - invalid string: "
       "ill-formed UTF-8 byte; last read: '\"\\xff'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string error;
    EXPECT_EQ(parseJson(c.text, "feed.json", error), std::nullopt);
    if (c.error.ends_with("...")) {
      EXPECT_THAT(error, testing::StartsWith(c.error.substr(0, c.error.size() - 3)));
    } else {
      EXPECT_EQ(error, c.error);
    }
  }
}

TEST(JsonTextTest, ReadsWhatIsWithinTheLimits) {
  std::string error;
  auto deepest = parseJson(nested(64, "[", "]"), "", error);
  ASSERT_TRUE(deepest) << error;
  // Brackets inside strings and comments are no nesting.
  auto quoted =
      parseJson("/* [[[[ */ {\"a\": \"" + std::string(1000, '[') + "\\\"{\"} // {{{", "", error, JsonComments::Allowed);
  ASSERT_TRUE(quoted) << error;
  EXPECT_EQ((*quoted)["a"].get<std::string>().size(), 1002u);
  auto big = parseJson(R"({"n": 1.7e308, "i": -9223372036854775808, "u": 18446744073709551615})", "", error);
  ASSERT_TRUE(big) << error;
  EXPECT_TRUE((*big)["u"].is_number_unsigned());
}

TEST(JsonTextTest, AnErrorWithoutASourceStartsWithTheReasonAndStaysShort) {
  std::string error;
  EXPECT_FALSE(parseJson("[\"" + std::string(100000, 'x'), "", error));
  EXPECT_THAT(error, testing::StartsWith("malformed JSON at line 1, column 100003: "));
  EXPECT_LT(error.size(), 400u);
}

TEST(JsonTextTest, AFileThatCannotBeReadIsAnError) {
  std::string error;
  EXPECT_FALSE(engine::readJsonFile("/nonexistent/x.json", "scenes/x.json", error));
  EXPECT_EQ(error, "scenes/x.json: cannot read the file");
}

TEST(SettingsTest, ADamagedOverrideFileIsReportedAndTheDefaultsStay) {
  testing_support::TempDir dir;
  std::ofstream(dir.path() / "defaults.json") << R"({"frontURL": "https://a.example/", "n": 2})";
  const std::string bad[] = {
      R"({"deep": )" + nested(300000, "[", "]") + "}",
      R"({"n": 1e999})",
  };
  for (const auto& text : bad) {
    std::ofstream(dir.path() / "settings.json", std::ios::trunc) << text;
    engine::Log log;
    log.setCapture(true);
    engine::Settings settings;
    settings.load(dir.path() / "defaults.json", dir.path() / "settings.json", log);
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_THAT(log.lines()[0].text, HasSubstr("settings.json ignored: malformed JSON at line 1"));
    EXPECT_EQ(settings.text("frontURL", ""), "https://a.example/");
    EXPECT_EQ(settings.number("n", 0), 2);
  }
}

}  // namespace

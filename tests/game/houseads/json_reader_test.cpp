// The feed reader: missing or mistyped parts read as none instead of failing.

#include "game/houseads/json_reader.h"

#include <gmock/gmock.h>

namespace {

using game::JsonNode;

// Parses small texts into JsonNode and walks them by member name and index. A step that finds
// nothing gives a none node, and a step from none gives none again, so a chain of lookups needs no
// check in between. Copied nodes look at one shared tree, and a failed parse returns none with the
// reason in the caller's string.
TEST(JsonReaderTest, MembersElementsAndStringsReadAsNoneWhenMissingOrOfAnotherKind) {
  std::string error;
  JsonNode root = JsonNode::parse(R"({"slots": [{"slotid": "1a", "n": 3}, "text"], "name": "feed"})", error);
  ASSERT_TRUE(root) << error;
  EXPECT_EQ(root["slots"].count(), 2u);
  EXPECT_EQ(root["slots"][0]["slotid"].string(), "1a");
  // A number isn't turned into text: 3 gives no string, not "3".
  EXPECT_EQ(root["slots"][0]["n"].string(), std::nullopt);
  EXPECT_TRUE(root["slots"][0]["missing"].none());
  EXPECT_TRUE(root["slots"][5].none());
  EXPECT_EQ(root["slots"][1].string(), "text");
  EXPECT_TRUE(root["slots"][1]["slotid"].none());
  EXPECT_EQ(root["name"].count(), 0u);
  EXPECT_TRUE(root["missing"]["deeper"][0].none());
  EXPECT_EQ(JsonNode()["x"].string(), std::nullopt);
}

TEST(JsonReaderTest, ReversingAnArrayShowsInEveryNodeOfTheTree) {
  std::string error;
  JsonNode root = JsonNode::parse(R"({"slots": ["a", "b", "c"]})", error);
  // Taken before the reversal: a deep copy would still have "a" first.
  JsonNode copy = root;
  root["slots"].reverseElements();
  EXPECT_EQ(copy["slots"][0].string(), "c");
  EXPECT_EQ(copy["slots"][2].string(), "a");
}

TEST(JsonReaderTest, BadTextNamesWhereItWentWrong) {
  std::string error;
  EXPECT_TRUE(JsonNode::parse("{\n  \"slots\": [,]\n}", error).none());
  EXPECT_THAT(error, testing::StartsWith("malformed JSON at line 2"));
  // The brackets balance, so depth alone fails here: 64 may open, and the one in column 65 is
  // refused.
  EXPECT_TRUE(JsonNode::parse(std::string(100000, '[') + std::string(100000, ']'), error).none());
  EXPECT_EQ(error, "malformed JSON at line 1, column 65: nested deeper than 64 levels");
  EXPECT_TRUE(JsonNode::parse("", error).none());
}

}  // namespace

// The command line takes only values it can honour: a seed in the range of its type, written
// out in digits; screenshot times that come; screenshots only where there is a window.

#include "app/options.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace {

std::optional<int> parse(std::vector<std::string> args, app::Options& out) {
  args.insert(args.begin(), "torquetown");
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  return app::parseOptions(static_cast<int>(argv.size()), argv.data(), out);
}

TEST(Options, RejectsASeedThatIsNotAWholeNumberInRange) {
  for (const char* seed : {"-1", "18446744073709551616", "1e23", "+5", "0x10", "1.0", ""}) {
    SCOPED_TRACE(seed);
    app::Options o;
    EXPECT_EQ(parse({"--headless", "--seed", seed}, o), 2);
  }
  app::Options o;
  ASSERT_EQ(parse({"--seed", "18446744073709551615"}, o), std::nullopt);
  EXPECT_EQ(o.seed, std::numeric_limits<uint64_t>::max());
  ASSERT_EQ(parse({"--seed", "0"}, o), std::nullopt);
  EXPECT_EQ(o.seed, 0u);
}

TEST(Options, RejectsAScreenshotTimeThatNeverComes) {
  for (const char* at : {"nan", "inf", "-inf", "-1", "1e400", "soon"}) {
    SCOPED_TRACE(at);
    app::Options o;
    EXPECT_EQ(parse({"--screenshot", "a.png", "--at", at}, o), 2);
  }
  app::Options o;
  ASSERT_EQ(parse({"--screenshot", "a.png", "--at", "1.5", "--screenshot", "b.png", "--at", "0"}, o), std::nullopt);
  ASSERT_EQ(o.screenshots.size(), 2u);
  EXPECT_EQ(o.screenshots[0].at, 1.5);
  EXPECT_EQ(o.screenshots[1].at, 0);
}

TEST(Options, AScreenshotNeedsAWindow) {
  app::Options o;
  EXPECT_EQ(parse({"--headless", "--screenshot", "a.png", "--at", "1"}, o), 2);
}

}  // namespace

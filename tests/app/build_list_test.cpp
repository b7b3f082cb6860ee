// Starting the game: a broken install names its cause and stops with a failure code.

#include <gmock/gmock.h>

#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>

#include "app/runner.h"
#include "support/engine_fixture.h"

namespace {

using testing::HasSubstr;
using testing_support::TempDir;

TEST(RunnerTest, ABrokenBuildListOrAMissingAssetFolderNamesItsCause) {
  struct Case {
    const char* what;
    std::optional<std::string> buildList;  // none: no build.json
    std::string mustSay;
  };
  // The columns count from 1. The cut-off list is 21 characters long, so its error falls at column
  // 22, just past the end. In the nested case the brackets start at column 12 and the object is
  // already level 1, so the 64th bracket, at column 75, opens level 65. Scene numbers count from
  // 0: the second entry is scene 1.
  const Case cases[] = {
      {"no build list", std::nullopt, "the build list "},
      {"not JSON", R"({"scenes": ["Splash",)", "scenes/build.json: malformed JSON at line 1, column 22"},
      {"a number beyond a double", R"({"scenes": [1e999]})",
       "scenes/build.json: malformed JSON at line 1, column 13: the number 1e999 is beyond the range of a double"},
      {"nested too deep", "{\"scenes\": " + std::string(100, '[') + std::string(100, ']') + "}",
       "scenes/build.json: malformed JSON at line 1, column 75: nested deeper than 64 levels"},
      {"no list", R"({"scenes": "Splash"})", "scenes/build.json: needs a \"scenes\" list of scene names"},
      {"a list at the top", R"(["Splash"])", "scenes/build.json: needs a \"scenes\" list of scene names"},
      {"a number for a name", R"({"scenes": ["Splash", 2]})",
       "scenes/build.json: scene 1 of the list is not a scene name: 2"},
      {"an empty list", R"({"scenes": []})", "scenes/build.json: the build list names no scene"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Fresh folders for each case, so no build.json is left over from the one before.
    TempDir assets, data;
    std::filesystem::create_directories(assets.path() / "scenes");
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // runner reads it.
    if (c.buildList) std::ofstream(assets.path() / "scenes" / "build.json") << *c.buildList;
    app::Options options;
    options.headless = true;
    options.assetDir = assets.path().string();
    options.dataDir = data.path().string();
    std::ostringstream out, err;
    app::Runner runner(options, out, err);
    EXPECT_FALSE(runner.setUp());
    EXPECT_THAT(err.str(), testing::StartsWith("error: cannot start: "));
    EXPECT_THAT(err.str(), HasSubstr(c.mustSay));
    EXPECT_THAT(err.str(), testing::Not(HasSubstr("did not load")));
  }
}

TEST(RunnerTest, AMissingAssetFolderStopsTheGameWithAFailureCode) {
  TempDir data;
  // popen's pipe carries only standard output; 2>&1 sends the error text into it too. The
  // no-assets folder is never created.
  const std::string command = std::string(TT_TORQUETOWN_BIN) + " --headless --data-dir " + data.path().string() +
                              " --assets " + (data.path() / "no-assets").string() + " 2>&1";
  FILE* p = popen(command.c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::string output;
  char buf[256];
  while (size_t n = fread(buf, 1, sizeof buf, p)) output.append(buf, n);
  // pclose gives the wait status, not the bare exit code, so the test asks only that it is not 0.
  const int status = pclose(p);
  EXPECT_NE(status, 0);
  // Compares the whole output, so one extra line from the program fails the test.
  EXPECT_EQ(output, "error: cannot start: the asset folder " + (data.path() / "no-assets").string() +
                        " does not exist (--assets names it)\n");
}

}  // namespace

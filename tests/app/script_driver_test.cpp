// Script lines that cannot mean what they say stop the run with the line and the reason, never
// run silently shorter or with words left over.

#include "app/script_driver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>

#include "app/run_headless.h"
#include "app/runner.h"
#include "support/engine_fixture.h"

namespace {

using app_test::RunResult;

// Feeds faulty scripts to the headless app and checks that each stops with exit code 1 and an
// error giving file, line number, the line itself and the reason. Each case gets its own temporary
// folder for script and data, so values stored by one cannot affect the next. The cases are a
// table; a new one needs only a script whose last line is the faulty one.
RunResult runScript(const std::string& text, const std::string& scene = "") {
  testing_support::TempDir dir;
  const auto script = dir.path() / "t.tts";
  // The unnamed stream closes at the end of this statement, so the text is on disk before the run
  // reads it.
  std::ofstream(script) << text;
  app::Options options;
  options.headless = true;
  options.script = script.string();
  options.dataDir = (dir.path() / "data").string();
  options.scene = scene;
  return app_test::runHeadless(options);
}

struct BadLine {
  std::string script;  // the faulty line comes last
  std::string scene;
  std::string reason;
};

TEST(ScriptDriver, ALineThatCannotBeRunAsWrittenFailsNamingIt) {
  // Reasons are matched as substrings, so a case may give just the telling part. The two limits
  // are the same day: 86400 seconds at 60 frames each make 5184000 frames.
  const BadLine cases[] = {
      {"frames 3e9", "", "at most 5184000 frames (a day of game time)"},
      {"wait 36000000", "", "at most 86400 seconds (a day of game time)"},
      {"wait 1e10", "", "at most 86400 seconds"},
      {"wait 0. 2", "", "usage: wait SECONDS"},
      {"wait nan", "", "\"nan\" is no number of seconds"},
      {"wait 0x10", "", "\"0x10\" is no number of seconds"},
      {"frames 2 3", "", "usage: frames N"},
      {"frames 1.5", "", "is no whole number"},
      {"key tap escape now", "", "no key is called \"escape now\""},
      {"vbutton tap race now", "", "usage: vbutton"},
      {"expect scene Splash now", "", "usage: expect scene NAME"},
      {"print scene now", "", "usage: print"},
      {"store Keys int 1 2", "", "usage: store KEY int|float VALUE"},
      {"expect adshowing false now", "", "usage: expect adshowing"},
      {"consent accept now", "", "usage: consent accept|decline [if shown]"},
      {"store Keys int 1\nexpect store Keys ~ 1", "", "\"~\" is no comparison"},
      {"expect count Music >= many", "", "\"many\" is no count"},
      {"expect logmatch \"([\"", "", "\"([\" is no regular expression"},
      {"expect logmatch \"^no such line$\"", "", "no log line matches"},
      {"if active No/Such/Path store Ran int 1", "", "no object at No/Such/Path"},
      {"expect field MotorbikeController.fallen < 1", "TestGround", "< needs a number"},
      {"place tag:NoSuchTag at MainCar", "TestGround", "no active object is tagged \"NoSuchTag\""},
      {"place MainCar to Sun", "TestGround", "usage: place OBJECT at OBJECT [DX DY DZ]"},
      {"expect position MainCar 0 0.8 0 -1", "TestGround", "the tolerance is a distance"},
      {"expect position MainCar 5 0.8 0 0.5", "TestGround", "/MainCar is at 0 0.8 0, 5 from there"},
  };
  for (const BadLine& c : cases) {
    SCOPED_TRACE(c.script);
    const RunResult r = runScript(c.script, c.scene);
    // For a one-line script rfind gives npos, and npos + 1 wraps to 0, which takes the whole text.
    // A newline at the end of a script would leave this empty.
    const std::string last = c.script.substr(c.script.rfind('\n') + 1);
    // Lines count from 1: "store Keys int 1\nexpect store Keys ~ 1" holds one newline, so the
    // error must name t.tts:2.
    const int line = static_cast<int>(std::count(c.script.begin(), c.script.end(), '\n')) + 1;
    // A failed set-up would give -1 from runHeadless, so 1 shows that the run itself began and
    // failed.
    EXPECT_EQ(r.code, 1) << r.err;
    // The closing newline makes sure the line is quoted to its end, with nothing cut off or added.
    EXPECT_NE(r.err.find("t.tts:" + std::to_string(line) + ": " + last + "\n"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
  }
}

}  // namespace

// The headless demo plays a newcomer without touching the player's data, and runs to its end in
// a data directory that an earlier run has used; a log asked for by name must be writable.

#include "app/runner.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>

#include "app/run_headless.h"
#include "support/engine_fixture.h"

namespace {

namespace fs = std::filesystem;

using app_test::RunResult;

// Starts the headless app and checks its exit code, its output and what it leaves on disk.
// In-process runs go through runDemo, with ScopedEnv redirecting the environment where the default
// folders matter. The termination test needs a real child process, since the signal would
// otherwise hit the test runner itself.
RunResult runDemo(const std::string& dataDir) {
  app::Options options;
  options.headless = true;
  options.dataDir = dataDir;
  return app_test::runHeadless(options);
}

// Points the temporary folder and the default data directory into the test's own folders.
class ScopedEnv {
 public:
  // Keeps only the pointer to the name, so the name must outlive the object, as the literals used
  // here do. The old value is copied before setenv, which may invalidate what getenv returned.
  ScopedEnv(const char* name, const fs::path& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    setenv(name, value.c_str(), 1);
  }
  // A variable that was unset before is unset again, not left empty.
  ~ScopedEnv() {
    if (old_) setenv(name_, old_->c_str(), 1);
    else unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// The directory test comes first because is_empty throws on a missing path; a folder that has
// vanished thus counts as a failure.
bool isEmptyDir(const fs::path& p) { return fs::is_directory(p) && fs::is_empty(p); }

TEST(Runner, TheDemoRunsToItsEndTwiceInOneDataDirectory) {
  // Declared outside the loop so that the second run meets the progress.db of the first.
  testing_support::TempDir dir;
  for (int run = 1; run <= 2; ++run) {
    SCOPED_TRACE(run);
    const RunResult r = runDemo(dir.path().string());
    EXPECT_EQ(r.code, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("The demo is over."), std::string::npos) << r.out << r.err;
  }
  EXPECT_TRUE(fs::exists(dir.path() / "progress.db"));
}

TEST(Runner, TheDemoKeepsItsDataInATemporaryDirectoryAndRemovesIt) {
  testing_support::TempDir tmp, home;
  ScopedEnv tmpdir("TMPDIR", tmp.path());
  // This folder lies inside home and is not created here, so the one check on home catches data
  // written through either variable.
  ScopedEnv xdg("XDG_DATA_HOME", home.path() / "xdg");
  ScopedEnv homeDir("HOME", home.path());
  const RunResult r = runDemo("");
  EXPECT_EQ(r.code, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("The demo is over."), std::string::npos) << r.out << r.err;
  EXPECT_TRUE(isEmptyDir(tmp.path()));
  EXPECT_TRUE(isEmptyDir(home.path()));
}

TEST(Runner, TheDemosTemporaryDirectoryGoesWhenTheRunIsTerminated) {
  testing_support::TempDir tmp, home;
  const pid_t pid = fork();
  ASSERT_NE(pid, -1);
  if (pid == 0) {
    setenv("TMPDIR", tmp.path().c_str(), 1);
    setenv("XDG_DATA_HOME", (home.path() / "xdg").c_str(), 1);
    setenv("HOME", home.path().c_str(), 1);
    if (FILE* null = std::freopen("/dev/null", "w", stdout)) (void)null;
    execl(TT_TORQUETOWN_BIN, TT_TORQUETOWN_BIN, "--headless", static_cast<char*>(nullptr));
    // Reached only if execl fails. _exit skips the destructors and exit handlers copied from the
    // parent, which still owns the folders; the parent then fails on `started`.
    _exit(127);
  }
  // Wait until the demo is under way in its directory, then stop it as a service manager would.
  bool started = false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!started && std::chrono::steady_clock::now() < deadline) {
    std::error_code ec;
    // With the error code, a folder that cannot be opened gives an empty loop instead of an
    // exception, and the poll goes on.
    for (const auto& e : fs::directory_iterator(tmp.path(), ec))
      started = started || fs::exists(e.path() / "progress.db");
    if (!started) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // Even if the demo has already ended, its pid stays reserved until waitpid collects it, so no
  // other process can be hit.
  kill(pid, SIGTERM);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(started) << "no data directory appeared in " << tmp.path();
  // True only if the process ended by exiting; death by the signal's default action would have
  // skipped its cleanup.
  EXPECT_TRUE(WIFEXITED(status)) << "the demo was killed by the signal";
  EXPECT_TRUE(isEmptyDir(tmp.path()));
  EXPECT_TRUE(isEmptyDir(home.path()));
}

TEST(Runner, ALogFileThatCannotBeWrittenStopsTheStart) {
  testing_support::TempDir dir;
  app::Options options;
  options.headless = true;
  options.script = "unused.tts";
  options.dataDir = (dir.path() / "data").string();
  options.logFile = (dir.path() / "no-such-folder" / "run.log").string();
  std::ostringstream out, err;
  app::Runner runner(options, out, err);
  EXPECT_FALSE(runner.setUp());
  EXPECT_NE(err.str().find("error: cannot write the log file " + options.logFile), std::string::npos) << err.str();
}

}  // namespace

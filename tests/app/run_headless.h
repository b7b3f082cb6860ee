#pragma once
// Runs the game in-process as the command line would, with its output kept for the test.

#include <sstream>
#include <string>

#include "app/runner.h"

namespace app_test {

struct RunResult {
  int code = 0;
  std::string out, err;
};

// -1 when the run could not be set up.
inline RunResult runHeadless(const app::Options& options) {
  std::ostringstream out, err;
  RunResult r;
  {
    app::Runner runner(options, out, err);
    r.code = runner.setUp() ? runner.run() : -1;
  }
  r.out = out.str();
  r.err = err.str();
  return r;
}

}  // namespace app_test

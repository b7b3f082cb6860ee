/*
 * Parses the command line, sets the game up and runs it, returning the exit code.
 */
#include <iostream>

#include "app/options.h"
#include "app/runner.h"

int main(int argc, char** argv) {
  app::Options options;
  if (auto code = app::parseOptions(argc, argv, options)) return *code;
  app::Runner runner(options, std::cout, std::cerr);
  if (!runner.setUp()) return 1;
  return runner.run();
}

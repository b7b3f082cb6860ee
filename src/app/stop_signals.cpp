/*
 * Turns SIGINT and SIGTERM into a flag that the run polls.
 */
#include "app/stop_signals.h"

namespace app {

namespace {

volatile std::sig_atomic_t gStopSignal = 0;
extern "C" void onStopSignal(int) { gStopSignal = 1; }

}  // namespace

StopSignals::StopSignals() {
  // Cleared before the handlers go in, so a signal caught during setup still counts.
  gStopSignal = 0;
  previousInt_ = std::signal(SIGINT, onStopSignal);
  previousTerm_ = std::signal(SIGTERM, onStopSignal);
}

StopSignals::~StopSignals() {
  // SIG_ERR is no handler to put back, so the default action stands in.
  std::signal(SIGINT, previousInt_ == SIG_ERR ? SIG_DFL : previousInt_);
  std::signal(SIGTERM, previousTerm_ == SIG_ERR ? SIG_DFL : previousTerm_);
}

bool stopSignalled() { return gStopSignal != 0; }

}  // namespace app

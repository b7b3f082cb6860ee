#pragma once
// Ctrl+C and termination end a run cleanly: while a StopSignals lives, the two signals only set a
// flag that the run's loop checks; afterwards the handlers that were there come back.

#include <csignal>

namespace app {

class StopSignals {
 public:
  StopSignals();
  ~StopSignals();
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

 private:
  void (*previousInt_)(int) = SIG_DFL;
  void (*previousTerm_)(int) = SIG_DFL;
};

// Whether a stop signal arrived since the newest StopSignals was made.
bool stopSignalled();

}  // namespace app

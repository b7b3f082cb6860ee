#pragma once
// Work handed to the main thread: it runs at the executor's next per-frame step (the ad network's
// update), in the order it was queued, and never inside the call that queued it. Work queued by
// work that is running waits for the step after, so a step always ends.

#include <cstddef>
#include <functional>
#include <vector>

namespace sdk::ads {

class MainThreadExecutor {
 public:
  void run(std::function<void()> work);

  // The per-frame step; AdNetwork::update calls it. A call from inside running work does nothing.
  void runPending();
  std::size_t pendingCount() const { return queue_.size(); }

 private:
  std::vector<std::function<void()>> queue_;
  bool running_ = false;
};

}  // namespace sdk::ads

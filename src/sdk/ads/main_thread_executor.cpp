#include "sdk/ads/main_thread_executor.h"

#include <iterator>
#include <utility>

namespace sdk::ads {

void MainThreadExecutor::run(std::function<void()> work) {
  if (work) queue_.push_back(std::move(work));
}

void MainThreadExecutor::runPending() {
  if (running_ || queue_.empty()) return;
  running_ = true;
  std::vector<std::function<void()>> batch;
  batch.swap(queue_);
  for (std::size_t i = 0; i < batch.size(); ++i) {
    try {
      batch[i]();
    } catch (...) {
      // Work that was not reached keeps its place ahead of anything queued since.
      queue_.insert(queue_.begin(), std::make_move_iterator(batch.begin() + static_cast<std::ptrdiff_t>(i) + 1),
                    std::make_move_iterator(batch.end()));
      running_ = false;
      throw;
    }
  }
  running_ = false;
}

}  // namespace sdk::ads

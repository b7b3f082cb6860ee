#pragma once
// An ad event the app subscribes to. The network raises it from update(), never from inside the
// call that caused it, so handlers may freely call back into the ad they belong to.

#include <functional>
#include <utility>
#include <vector>

namespace sdk::ads {

template <typename... Args>
class AdEvent {
 public:
  using Handler = std::function<void(Args...)>;

  void subscribe(Handler handler) {
    if (handler) handlers_.push_back(std::move(handler));
  }
  void clear() { handlers_.clear(); }

  // Called by the network. Runs a copy of the list, so a handler that subscribes another one (or
  // clears the list) does not disturb the handlers still to run.
  void raise(const Args&... args) const {
    const std::vector<Handler> handlers = handlers_;
    for (const Handler& h : handlers) h(args...);
  }

 private:
  std::vector<Handler> handlers_;
};

}  // namespace sdk::ads

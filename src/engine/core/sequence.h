#pragma once
// Timed sequences: C++20 coroutines that the frame loop resumes step by step. Each wait names
// its clock: game time (scaled, stands still at time scale 0) or real time.
//
//   Sequence Wait() {
//     co_await waitSeconds(7);
//     ...
//   }
//   startSequence(Wait());
//
// A sequence belongs to the component that started it and ends with it.

#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <type_traits>
#include <utility>

namespace engine {

class Scheduler;
using SequenceId = uint64_t;

class Sequence {
 public:
  struct promise_type {
    Scheduler* scheduler = nullptr;
    SequenceId id = 0;
    std::exception_ptr error;

    Sequence get_return_object() { return Sequence(std::coroutine_handle<promise_type>::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { error = std::current_exception(); }
  };
  using Handle = std::coroutine_handle<promise_type>;

  Sequence() = default;
  explicit Sequence(Handle h) : handle_(h) {}
  Sequence(Sequence&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
  Sequence& operator=(Sequence&& o) noexcept {
    if (this != &o) {
      reset();
      handle_ = std::exchange(o.handle_, {});
    }
    return *this;
  }
  ~Sequence() { reset(); }
  Handle release() { return std::exchange(handle_, {}); }
  bool valid() const { return static_cast<bool>(handle_); }

 private:
  void reset() {
    if (handle_) handle_.destroy();
    handle_ = {};
  }
  Handle handle_;
};

enum class Clock { Game, Real };

// What a suspended sequence waits for.
struct Wake {
  enum class Kind { Seconds, NextFrame, EndOfFrame, Until } kind = Kind::NextFrame;
  Clock clock = Clock::Game;
  double at = 0;       // clock time to resume at (Seconds)
  uint64_t frame = 0;  // frame counter when the wait began (NextFrame, EndOfFrame)
  std::function<bool()> until;
};

struct WaitAwaiter {
  Wake wake;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Sequence::Handle h);
  void await_resume() const noexcept {}
};

// Waits `seconds` of game time (scaled; frozen while the time scale is 0).
WaitAwaiter waitSeconds(float seconds);
// Waits `seconds` of real time, whatever the time scale.
WaitAwaiter waitRealSeconds(float seconds);
// Resumes in the next frame, after its frame work.
WaitAwaiter nextFrame();
// Resumes at the end of the current frame, after drawing.
WaitAwaiter endOfFrame();
// Resumes in the first frame in which `condition` holds (a download that finished, ...). Use it
// to make an awaiter outside the co_await expression: `auto w = waitUntilCondition(...); co_await w;`
WaitAwaiter waitUntilCondition(std::function<bool()> condition);

// g++ 12 destroys a temporary made inside a co_await expression twice when it owns something
// (a lambda that captures a shared_ptr by value, say). Such a condition is refused here: name it
// first (`auto done = [d] { return d->done(); }; co_await waitUntil(done);`) or capture by reference.
template <class F>
requires std::is_invocable_r_v<bool, F&> WaitAwaiter waitUntil(F&& condition) {
  static_assert(std::is_lvalue_reference_v<F> || std::is_trivially_destructible_v<std::remove_cvref_t<F>>,
                "pass a named condition or one that captures by reference (see the note above)");
  return waitUntilCondition(std::function<bool()>(std::forward<F>(condition)));
}

}  // namespace engine

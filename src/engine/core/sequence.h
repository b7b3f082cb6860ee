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

    Sequence get_return_object() {
      return Sequence(std::coroutine_handle<promise_type>::from_promise(*this));
    }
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
  double at = 0;           // clock time to resume at (Seconds)
  uint64_t frame = 0;      // frame counter when the wait began (NextFrame, EndOfFrame)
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
// Resumes in the first frame in which `condition` holds (a download that finished, ...).
WaitAwaiter waitUntil(std::function<bool()> condition);

}  // namespace engine

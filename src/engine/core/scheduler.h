#pragma once
// Runs timed sequences: keeps each suspended sequence with what it waits for and resumes it in
// the frame phase its wait names. Sequences are resumed in the order they were started.

#include <functional>
#include <map>
#include <string>

#include "engine/core/sequence.h"
#include "engine/core/time.h"

namespace engine {

class Component;

class Scheduler {
 public:
  using ErrorHandler = std::function<void(Component* owner, const std::string& message)>;

  explicit Scheduler(const Time& time) : time_(time) {}
  ~Scheduler();
  Scheduler(const Scheduler&) = delete;
  Scheduler& operator=(const Scheduler&) = delete;

  void setErrorHandler(ErrorHandler h) { onError_ = std::move(h); }

  // Runs the sequence at once up to its first wait; returns 0 if it finished right away.
  SequenceId start(Sequence seq, Component* owner);
  void stop(SequenceId id);
  void stopOwnedBy(const Component* owner);
  void stopAll();

  // Resumes the sequences whose waits for time, a frame or a condition are over.
  void runFramePhase() { runPhase(false); }
  // Resumes the sequences waiting for the end of this frame.
  void runEndOfFramePhase() { runPhase(true); }

  size_t count() const { return entries_.size(); }
  size_t countOwnedBy(const Component* owner) const;

  // Called by the awaiters.
  void suspendInternal(SequenceId id, Wake wake);

 private:
  void runPhase(bool endOfFrame);

  struct Entry {
    Sequence::Handle handle;
    Component* owner = nullptr;
    Wake wake;
    bool running = false;
    bool cancelled = false;
  };
  bool due(const Wake& w, bool endOfFramePhase) const;
  void resume(SequenceId id);

  const Time& time_;
  ErrorHandler onError_;
  std::map<SequenceId, Entry> entries_;
  SequenceId nextId_ = 1;
};

}  // namespace engine

#include "engine/core/scheduler.h"

#include <vector>

namespace engine {

namespace {
// Game-time waits compare sums of float frame steps; a hair of slack keeps a 7 s wait at 60 fps
// from slipping by one frame on rounding alone.
constexpr double kTimeSlack = 1e-6;
}  // namespace

void WaitAwaiter::await_suspend(Sequence::Handle h) {
  h.promise().scheduler->suspendInternal(h.promise().id, std::move(wake));
}

WaitAwaiter waitSeconds(float seconds) {
  Wake w;
  w.kind = Wake::Kind::Seconds;
  w.clock = Clock::Game;
  w.at = seconds;
  return {std::move(w)};
}
WaitAwaiter waitRealSeconds(float seconds) {
  Wake w;
  w.kind = Wake::Kind::Seconds;
  w.clock = Clock::Real;
  w.at = seconds;
  return {std::move(w)};
}
WaitAwaiter nextFrame() {
  Wake w;
  w.kind = Wake::Kind::NextFrame;
  return {std::move(w)};
}
WaitAwaiter endOfFrame() {
  Wake w;
  w.kind = Wake::Kind::EndOfFrame;
  return {std::move(w)};
}
WaitAwaiter waitUntilCondition(std::function<bool()> condition) {
  Wake w;
  w.kind = Wake::Kind::Until;
  w.until = std::move(condition);
  return {std::move(w)};
}

Scheduler::~Scheduler() { stopAll(); }

SequenceId Scheduler::start(Sequence seq, Component* owner) {
  Sequence::Handle h = seq.release();
  if (!h) return 0;
  const SequenceId id = nextId_++;
  h.promise().scheduler = this;
  h.promise().id = id;
  entries_[id] = Entry{h, owner, Wake{}, false, false};
  resume(id);
  return entries_.count(id) ? id : 0;
}

void Scheduler::suspendInternal(SequenceId id, Wake wake) {
  auto it = entries_.find(id);
  if (it == entries_.end()) return;
  if (wake.kind == Wake::Kind::Seconds) {
    wake.at += wake.clock == Clock::Game ? time_.gameTimeExact() : time_.realTime();
  }
  wake.frame = time_.frameCount();
  it->second.wake = std::move(wake);
}

void Scheduler::stop(SequenceId id) {
  auto it = entries_.find(id);
  if (it == entries_.end()) return;
  if (it->second.running) {
    it->second.cancelled = true;  // destroyed once it suspends
    return;
  }
  it->second.handle.destroy();
  entries_.erase(it);
}

void Scheduler::stopOwnedBy(const Component* owner) {
  std::vector<SequenceId> ids;
  for (auto& [id, e] : entries_)
    if (e.owner == owner) ids.push_back(id);
  for (SequenceId id : ids) stop(id);
}

void Scheduler::stopAll() {
  std::vector<SequenceId> ids;
  for (auto& [id, e] : entries_) ids.push_back(id);
  for (SequenceId id : ids) stop(id);
}

size_t Scheduler::countOwnedBy(const Component* owner) const {
  size_t n = 0;
  for (auto& [id, e] : entries_) n += (e.owner == owner && !e.cancelled) ? 1 : 0;
  return n;
}

bool Scheduler::due(const Wake& w, bool endOfFramePhase) const {
  switch (w.kind) {
    case Wake::Kind::EndOfFrame:
      return endOfFramePhase;
    case Wake::Kind::NextFrame:
      return !endOfFramePhase && time_.frameCount() > w.frame;
    case Wake::Kind::Seconds: {
      // Like every wait but the end of the frame, a timed wait never ends in the frame it began.
      if (endOfFramePhase || time_.frameCount() <= w.frame) return false;
      const double now = w.clock == Clock::Game ? time_.gameTimeExact() : time_.realTime();
      return now + kTimeSlack >= w.at;
    }
    case Wake::Kind::Until:
      return !endOfFramePhase && time_.frameCount() > w.frame && (!w.until || w.until());
  }
  return false;
}

void Scheduler::resume(SequenceId id) {
  auto it = entries_.find(id);
  if (it == entries_.end()) return;
  Sequence::Handle h = it->second.handle;
  it->second.running = true;
  h.resume();
  // Resuming may have started or stopped other sequences; look the entry up again.
  it = entries_.find(id);
  if (it == entries_.end()) return;
  it->second.running = false;
  if (h.promise().error) {
    std::string what = "unknown error";
    try {
      std::rethrow_exception(h.promise().error);
    } catch (const std::exception& e) {
      what = e.what();
    } catch (...) {
    }
    if (onError_) onError_(it->second.owner, what);
  }
  if (h.done() || it->second.cancelled) {
    h.destroy();
    entries_.erase(it);
  }
}

void Scheduler::runPhase(bool endOfFrame) {
  std::vector<SequenceId> ready;
  for (auto& [id, e] : entries_)
    if (!e.cancelled && due(e.wake, endOfFrame)) ready.push_back(id);
  // A resumed sequence may stop or start others: look each one up again.
  for (SequenceId id : ready) {
    auto it = entries_.find(id);
    if (it != entries_.end() && !it->second.cancelled && due(it->second.wake, endOfFrame)) resume(id);
  }
}

}  // namespace engine

#pragma once
// The engine's clocks: game time (scaled by the time scale), real time, the frame's time step
// and the fixed physics step.

#include <cstdint>

namespace engine {

class Time {
 public:
  // Game time in seconds: the sum of scaled frame times.
  float gameTime() const { return static_cast<float>(gameTime_); }
  double gameTimeExact() const { return gameTime_; }
  // Real seconds since the engine started, whatever the time scale.
  double realTime() const { return realTime_; }
  // This frame's scaled time step.
  float frameTime() const { return frameTime_; }
  float unscaledFrameTime() const { return unscaledFrameTime_; }
  // The fixed physics step (0.02 s unless set otherwise).
  float fixedStep() const { return fixedStep_; }
  void setFixedStep(float s) { fixedStep_ = s; }
  float timeScale() const { return timeScale_; }
  void setTimeScale(float s) { timeScale_ = s < 0 ? 0 : s; }
  uint64_t frameCount() const { return frameCount_; }
  int maxStepsPerFrame() const { return maxStepsPerFrame_; }
  void setMaxStepsPerFrame(int n) { maxStepsPerFrame_ = n; }
  // Physics steps run so far.
  uint64_t physicsStepCount() const { return physicsSteps_; }
  // Wall-clock seconds the last frame spent in its physics steps: the systems' and components'
  // step work and the world's step, for the debug overlay and the benchmarks.
  double physicsSeconds() const { return physicsSeconds_; }

  // Engine internals: advance the clocks for a new frame of `realDt` seconds.
  void beginFrameInternal(float realDt) {
    unscaledFrameTime_ = realDt;
    frameTime_ = realDt * timeScale_;
    gameTime_ += frameTime_;
    realTime_ += realDt;
    ++frameCount_;
  }
  void countPhysicsStepInternal() { ++physicsSteps_; }
  void setPhysicsSecondsInternal(double s) { physicsSeconds_ = s; }

 private:
  double gameTime_ = 0;
  double realTime_ = 0;
  float frameTime_ = 0;
  float unscaledFrameTime_ = 0;
  float fixedStep_ = 0.02f;
  float timeScale_ = 1;
  int maxStepsPerFrame_ = 10;
  uint64_t frameCount_ = 0;
  uint64_t physicsSteps_ = 0;
  double physicsSeconds_ = 0;
};

}  // namespace engine

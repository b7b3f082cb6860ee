#pragma once
// An off-screen picture smaller than the window: the world is drawn into it at the player's
// resolution scale and stretched onto the window, under the UI drawn at full size.

namespace engine {

class ScaledTarget {
 public:
  ScaledTarget() = default;
  ~ScaledTarget() { release(); }
  ScaledTarget(const ScaledTarget&) = delete;
  ScaledTarget& operator=(const ScaledTarget&) = delete;

  // Draws go to a picture of width x height pixels from here; false (drawing stays on the
  // window) when the driver cannot make one.
  bool begin(int width, int height);
  // Stretches the picture over the window's `width` x `height` pixels and draws on the window again.
  void end(int width, int height);
  // Frees the GPU objects (needs the context).
  void release();

  // Pixels of the picture for a window of `size` pixels at `scale` (at least 1).
  static int scaledSize(int size, float scale);

 private:
  unsigned framebuffer_ = 0, color_ = 0, depth_ = 0;
  int width_ = 0, height_ = 0;
  bool failed_ = false;
};

}  // namespace engine

/*
 * Keeps one framebuffer with a colour and a depth renderbuffer; the caller draws into it between
 * begin() and end(), and end() copies its colour to the window. begin() makes the objects on first
 * use or when the size changes and reuses them otherwise. end() works with the size begin()
 * stored, so it belongs only after a begin() that returned true.
 */
#include "engine/render/scaled_target.h"

#include <algorithm>
#include <cmath>

#include "engine/render/gl_api.h"

namespace engine {

// Halves round away from zero: 1281 at 0.5 is 640.5 and gives 641. A size of 1 at 0.3 rounds to 0
// and is raised to 1.
int ScaledTarget::scaledSize(int size, float scale) {
  return std::max(1, static_cast<int>(std::lround(static_cast<float>(size) * scale)));
}

bool ScaledTarget::begin(int width, int height) {
  if (failed_) return false;
  if (width != width_ || height != height_ || !framebuffer_) {
    release();
    gl::GenFramebuffers(1, &framebuffer_);
    gl::GenRenderbuffers(1, &color_);
    gl::GenRenderbuffers(1, &depth_);
    gl::BindRenderbuffer(GL_RENDERBUFFER, color_);
    gl::RenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    gl::BindRenderbuffer(GL_RENDERBUFFER, depth_);
    gl::RenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
    gl::BindRenderbuffer(GL_RENDERBUFFER, 0);
    gl::BindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    gl::FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color_);
    gl::FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth_);
    const bool complete = gl::CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    gl::BindFramebuffer(GL_FRAMEBUFFER, 0);
    if (!complete) {
      // Not asked again: the world is drawn at full size from now on.
      release();
      // release() does not reset this flag, so not even a new size leads to another try.
      failed_ = true;
      return false;
    }
    width_ = width;
    height_ = height;
  }
  gl::BindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  gl::Viewport(0, 0, width_, height_);
  return true;
}

void ScaledTarget::end(int width, int height) {
  gl::BindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_);
  gl::BindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  gl::BlitFramebuffer(0, 0, width_, height_, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_LINEAR);
  gl::BindFramebuffer(GL_FRAMEBUFFER, 0);
  gl::Viewport(0, 0, width, height);
  // The UI's depth tests must not meet the depth the world left in the smaller picture.
  gl::Clear(GL_DEPTH_BUFFER_BIT);
}

void ScaledTarget::release() {
  // Zero handles are skipped, so a target that never began makes no GL call here, even from the
  // destructor.
  if (framebuffer_) gl::DeleteFramebuffers(1, &framebuffer_);
  if (color_) gl::DeleteRenderbuffers(1, &color_);
  if (depth_) gl::DeleteRenderbuffers(1, &depth_);
  framebuffer_ = color_ = depth_ = 0;
  width_ = height_ = 0;
}

}  // namespace engine

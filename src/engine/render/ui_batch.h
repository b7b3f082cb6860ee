#pragma once
// Collects the flat quads of the on-screen UI and the GUI pass (panels, images, glyphs) and
// draws them in as few draw calls as the textures allow: plain-colour quads never start a new
// draw. Positions are screen pixels with the origin at the bottom left.

#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/render/gl_program.h"

namespace engine {

class GpuTextures;
class Texture;

class UiBatch {
 public:
  UiBatch() = default;
  ~UiBatch();
  UiBatch(const UiBatch&) = delete;
  UiBatch& operator=(const UiBatch&) = delete;

  bool init(std::string& error);
  void release();

  // Forgets the quads collected so far.
  void clear();
  // A quad with corners bottom left, bottom right, top right, top left; `uv` is the part of the
  // texture shown (origin bottom left). Rounded corners of `radius` pixels cut a rectangle of
  // half sizes `halfSize` (the corners' distance from its centre).
  void quad(const Vec2 (&corners)[4], const Rect& uv, Color color, const Texture* texture, Vec2 halfSize = {},
            float radius = 0);
  // An upright rectangle.
  void rect(const Rect& r, const Rect& uv, Color color, const Texture* texture, float radius = 0);
  // Draws what was collected over a `width` x `height` screen and forgets it. Leaves blending
  // on and depth testing off.
  void draw(int width, int height, GpuTextures& textures);

  size_t quadCount() const { return vertices_.size() / 4; }
  int drawCallsLastFlush() const { return drawCalls_; }

 private:
  struct Vertex {
    float x, y, u, v;
    float r, g, b, a;
    float lx, ly, hw, hh;
    float radius, textured;
  };
  struct Run {
    const Texture* texture;  // null while the run holds only plain quads
    size_t firstQuad;
    size_t quads;
  };
  void growIndices(size_t quads);

  gl::Program program_;
  int screenLoc_ = -1;
  unsigned vao_ = 0, vbo_ = 0, ebo_ = 0, sampler_ = 0;
  size_t vboBytes_ = 0;
  size_t indexQuads_ = 0;
  std::vector<Vertex> vertices_;
  std::vector<Run> runs_;
  std::vector<uint32_t> indices_;
  std::vector<unsigned> handles_;
  int drawCalls_ = 0;
};

}  // namespace engine

/*
 * Collects the UI's quads on the CPU and draws them in as few calls as their textures allow.
 * init() makes the GL objects; then rect() and quad() add vertices and extend runs_, and draw()
 * uploads everything, issues one call for each run and clears the batch. Quads are drawn in the
 * order they were added, so later ones cover earlier ones. Runs hold plain texture pointers, so a
 * texture must live until draw() or clear().
 */
#include "engine/render/ui_batch.h"

#include <algorithm>
#include <cstddef>

#include "engine/render/gl_api.h"
#include "engine/render/gpu_cache.h"
#include "engine/render/texture.h"

namespace engine {

namespace {

// Positions are in pixels from the bottom left: (0, 0) becomes (-1, -1) and uScreen itself becomes
// (1, 1).
const char* kVertexShader = R"(in vec2 aPos;
in vec2 aUv;
in vec4 aColor;
in vec4 aShape;   // local position from the centre, half sizes
in vec2 aStyle;   // corner radius, textured
uniform vec2 uScreen;
out vec2 vUv;
out vec4 vColor;
out vec4 vShape;
out vec2 vStyle;
void main() {
  vUv = aUv;
  vColor = aColor;
  vShape = aShape;
  vStyle = aStyle;
  gl_Position = vec4(aPos / uScreen * 2.0 - 1.0, 0.0, 1.0);
}
)";

// Rounded corners come from the distance d to the outline, negative inside, with alpha fading over
// one unit around it. With half sizes 50 x 20 and radius 8, the middle of the right edge has q =
// (8, -12) and d = 0, so half the alpha remains; the corner (50, 20) has q = (8, 8) and d of about
// 3.3, so nothing is drawn there.
const char* kFragmentShader = R"(in vec2 vUv;
in vec4 vColor;
in vec4 vShape;
in vec2 vStyle;
uniform sampler2D uTexture;
out vec4 outColor;
void main() {
  vec4 c = vColor;
  // Texture rows run from the top of the image, texture coordinates from its bottom.
  if (vStyle.y > 0.5) c *= texture(uTexture, vec2(vUv.x, 1.0 - vUv.y));
  float r = vStyle.x;
  if (r > 0.0) {
    vec2 q = abs(vShape.xy) - vShape.zw + r;
    float d = length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - r;
    c.a *= clamp(0.5 - d, 0.0, 1.0);
  }
  outColor = c;
}
)";

}  // namespace

UiBatch::~UiBatch() { release(); }

bool UiBatch::init(std::string& error) {
  if (!program_.build("UI", kVertexShader, kFragmentShader, {"aPos", "aUv", "aColor", "aShape", "aStyle"}, error))
    return false;
  program_.use();
  gl::Uniform1i(program_.uniform("uTexture"), 0);
  screenLoc_ = program_.uniform("uScreen");
  gl::GenVertexArrays(1, &vao_);
  gl::GenBuffers(1, &vbo_);
  gl::GenBuffers(1, &ebo_);
  gl::BindVertexArray(vao_);
  gl::BindBuffer(GL_ARRAY_BUFFER, vbo_);
  const auto stride = static_cast<GLsizei>(sizeof(Vertex));
  auto attr = [&](GLuint loc, GLint n, size_t offset) {
    gl::EnableVertexAttribArray(loc);
    gl::VertexAttribPointer(loc, n, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(offset));
  };
  // Locations 0 to 4 follow the order of the names passed to build() above.
  attr(0, 2, offsetof(Vertex, x));
  attr(1, 2, offsetof(Vertex, u));
  attr(2, 4, offsetof(Vertex, r));
  attr(3, 4, offsetof(Vertex, lx));
  attr(4, 2, offsetof(Vertex, radius));
  // The vertex array object remembers this binding, so it is made while vao_ is bound.
  gl::BindBuffer(GL_ELEMENT_ARRAY_BUFFER, ebo_);
  gl::BindVertexArray(0);
  gl::GenSamplers(1, &sampler_);
  gl::SamplerParameteri(sampler_, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  gl::SamplerParameteri(sampler_, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  gl::SamplerParameteri(sampler_, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  gl::SamplerParameteri(sampler_, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  vertices_.reserve(size_t{4} * 1024);
  return true;
}

void UiBatch::release() {
  program_.release();
  // The GL function is tested too, since it is a pointer that may not have been loaded.
  if (vao_ && gl::DeleteVertexArrays) {
    gl::DeleteVertexArrays(1, &vao_);
    gl::DeleteBuffers(1, &vbo_);
    gl::DeleteBuffers(1, &ebo_);
    gl::DeleteSamplers(1, &sampler_);
  }
  vao_ = vbo_ = ebo_ = sampler_ = 0;
  // Reset with the buffers: otherwise growIndices() would take a new, empty index buffer for a
  // filled one after another init().
  vboBytes_ = indexQuads_ = 0;
}

void UiBatch::clear() {
  vertices_.clear();
  runs_.clear();
}

// The corners run from bottom left to bottom right, top right and top left, matching `local` and
// `tex` below.
void UiBatch::quad(const Vec2 (&c)[4], const Rect& uv, Color color, const Texture* texture, Vec2 half, float radius) {
  if (color.a <= 0) return;
  if (texture && texture->empty()) texture = nullptr;
  const size_t at = vertices_.size() / 4;
  // A new run starts only when two different textures meet. Plain quads fit in any run, as each
  // vertex says whether it is textured: plain, A, plain, B makes two runs, the first three quads
  // with A and the last with B.
  if (runs_.empty() || (texture && runs_.back().texture && runs_.back().texture != texture)) {
    runs_.push_back({texture, at, 0});
  } else if (texture && !runs_.back().texture) {
    // The run held only plain quads so far, so it can take on this texture.
    runs_.back().texture = texture;
  }
  ++runs_.back().quads;
  // The radius is at most half the shorter side: half sizes 10 x 4 cut a radius of 8 down to 4.
  // The half sizes must not be negative, or the clamp's limits would cross.
  radius = std::clamp(radius, 0.0f, std::min(half.x, half.y));
  const float textured = texture ? 1.0f : 0.0f;
  const float u0 = uv.x, v0 = uv.y, u1 = uv.x + uv.width, v1 = uv.y + uv.height;
  const Vec2 local[4] = {{-half.x, -half.y}, {half.x, -half.y}, {half.x, half.y}, {-half.x, half.y}};
  const Vec2 tex[4] = {{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}};
  for (int i = 0; i < 4; ++i)
    vertices_.push_back({c[i].x, c[i].y, tex[i].x, tex[i].y, color.r, color.g, color.b, color.a, local[i].x, local[i].y,
                         half.x, half.y, radius, textured});
}

void UiBatch::rect(const Rect& r, const Rect& uv, Color color, const Texture* texture, float radius) {
  if (r.width <= 0 || r.height <= 0) return;
  const Vec2 corners[4] = {{r.x, r.y}, {r.x + r.width, r.y}, {r.x + r.width, r.y + r.height}, {r.x, r.y + r.height}};
  quad(corners, uv, color, texture, {r.width * 0.5f, r.height * 0.5f}, radius);
}

// The indices depend only on a quad's number, so they are uploaded again only when more quads are
// needed than before. Capacity at least doubles to keep that rare. vao_ must be bound, as the
// index buffer binding belongs to it.
void UiBatch::growIndices(size_t quads) {
  if (quads <= indexQuads_) return;
  const size_t n = std::max(quads, indexQuads_ * 2);
  indices_.resize(n * 6);
  for (size_t q = 0; q < n; ++q) {
    const auto b = static_cast<uint32_t>(q * 4);
    // Two triangles share the diagonal from the first to the third corner; quad 1 gives 4, 5, 6
    // and 4, 6, 7.
    const uint32_t idx[6] = {b, b + 1, b + 2, b, b + 2, b + 3};
    std::copy(idx, idx + 6, indices_.begin() + static_cast<std::ptrdiff_t>(q * 6));
  }
  gl::BindBuffer(GL_ELEMENT_ARRAY_BUFFER, ebo_);
  gl::BufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices_.size() * sizeof(uint32_t)), indices_.data(),
                 GL_STATIC_DRAW);
  indexQuads_ = n;
}

void UiBatch::draw(int width, int height, GpuTextures& textures) {
  drawCalls_ = 0;
  if (vertices_.empty() || width <= 0 || height <= 0) {
    clear();
    return;
  }
  // Textures first: uploading binds them.
  handles_.clear();
  for (const Run& r : runs_) {
    // One handle is stored for each run, plain ones included, so that handles_[i] belongs to
    // runs_[i]. The textured flags are corrected here because the vertices are uploaded further
    // down.
    handles_.push_back(textures.handle(r.texture, false));
    // A texture that cannot be shown leaves its quads in their plain colour.
    if (r.texture && handles_.back() == 0)
      for (size_t v = r.firstQuad * 4; v < (r.firstQuad + r.quads) * 4; ++v) vertices_[v].textured = 0;
  }

  gl::Disable(GL_DEPTH_TEST);
  gl::Disable(GL_CULL_FACE);
  gl::Enable(GL_BLEND);
  // Alpha has its own factors so that an opaque target stays opaque: 0.5 over 1 gives 0.5 + 0.5 =
  // 1, where the colour factors would give 0.75.
  gl::BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  gl::DepthMask(GL_FALSE);
  program_.use();
  gl::Uniform2f(screenLoc_, static_cast<float>(width), static_cast<float>(height));
  gl::BindVertexArray(vao_);
  growIndices(quadCount());
  const size_t bytes = vertices_.size() * sizeof(Vertex);
  gl::BindBuffer(GL_ARRAY_BUFFER, vbo_);
  // A fresh store each time, so the driver need not wait for the last frame's draws.
  if (bytes > vboBytes_) vboBytes_ = std::max(bytes, vboBytes_ * 2);
  gl::BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vboBytes_), nullptr, GL_STREAM_DRAW);
  gl::BufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), vertices_.data());
  gl::ActiveTexture(GL_TEXTURE0);
  gl::BindSampler(0, sampler_);
  for (size_t i = 0; i < runs_.size(); ++i) {
    const Run& r = runs_[i];
    if (r.quads == 0) continue;
    gl::BindTexture(GL_TEXTURE_2D, handles_[i]);
    // The offset is in bytes: a run that starts at quad 10 begins at index 60, which is byte 240.
    gl::DrawElements(GL_TRIANGLES, static_cast<GLsizei>(r.quads * 6), GL_UNSIGNED_INT,
                     reinterpret_cast<const void*>(r.firstQuad * 6 * sizeof(uint32_t)));
    ++drawCalls_;
  }
  // A sampler left bound would override the filtering and wrapping of whatever is drawn next with
  // this texture unit.
  gl::BindSampler(0, 0);
  gl::BindVertexArray(0);
  // Depth writes must be on again for a later depth clear to work. Blending stays on, and depth
  // testing and culling stay off, so the next pass has to set its own.
  gl::DepthMask(GL_TRUE);
  clear();
}

}  // namespace engine

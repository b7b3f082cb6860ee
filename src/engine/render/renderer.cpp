#include "engine/render/renderer.h"

#include <algorithm>
#include <array>
#include <vector>

#include "engine/render/camera.h"
#include "engine/render/debug_draw.h"
#include "engine/render/gl_api.h"
#include "engine/render/gl_program.h"
#include "engine/render/gpu_cache.h"
#include "engine/render/lighting.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/scaled_target.h"
#include "engine/render/ui_batch.h"
#include "engine/render/ui_painter.h"
#include "engine/ui/gui.h"
#include "engine/ui/ui_system.h"

namespace engine {

namespace {

const char* kMeshVertexShader = R"(#version 330 core
in vec3 aPos;
in vec3 aNormal;
in vec4 aColor;
in vec2 aUv;
uniform mat4 uModel;
uniform mat4 uViewProj;
uniform mat3 uNormalMatrix;
uniform vec4 uTiling;  // scale, offset
out vec3 vWorld;
out vec3 vNormal;
out vec4 vColor;
out vec2 vUv;
void main() {
  vec4 w = uModel * vec4(aPos, 1.0);
  vWorld = w.xyz;
  vNormal = uNormalMatrix * aNormal;
  vColor = aColor;
  vUv = aUv * uTiling.xy + uTiling.zw;
  gl_Position = uViewProj * w;
}
)";

const char* kMeshFragmentShader = R"(#version 330 core
in vec3 vWorld;
in vec3 vNormal;
in vec4 vColor;
in vec2 vUv;
uniform vec4 uColor;
uniform vec4 uFlags;  // textured, vertex colours, unlit
uniform vec3 uEmission;
uniform sampler2D uTexture;
uniform vec3 uSunDirection;
uniform vec3 uSunColor;
uniform vec3 uAmbient;
uniform vec3 uCameraPos;
uniform vec4 uFog;  // start, end, on
uniform vec3 uFogColor;
out vec4 outColor;
void main() {
  vec4 base = uColor;
  // Texture rows run from the top of the image, texture coordinates from its bottom.
  if (uFlags.x > 0.5) base *= texture(uTexture, vec2(vUv.x, 1.0 - vUv.y));
  if (uFlags.y > 0.5) base *= vColor;
  vec3 rgb = base.rgb;
  if (uFlags.z < 0.5) {
    vec3 n = dot(vNormal, vNormal) > 1e-12 ? normalize(vNormal) : vec3(0.0, 1.0, 0.0);
    if (!gl_FrontFacing) n = -n;
    vec3 toSun = -uSunDirection;
    float diffuse = max(dot(n, toSun), 0.0);
    vec3 toEye = normalize(uCameraPos - vWorld);
    float shine = diffuse > 0.0 ? pow(max(dot(n, normalize(toSun + toEye)), 0.0), 48.0) * 0.12 : 0.0;
    rgb = base.rgb * (uAmbient + uSunColor * diffuse) + uSunColor * shine;
  }
  rgb += uEmission;
  if (uFog.z > 0.5) {
    float d = distance(uCameraPos, vWorld);
    float f = uFog.y > uFog.x ? clamp((uFog.y - d) / (uFog.y - uFog.x), 0.0, 1.0) : (d < uFog.x ? 1.0 : 0.0);
    rgb = mix(uFogColor, rgb, f);
  }
  outColor = vec4(rgb, base.a);
}
)";

// One triangle that covers the screen, made from the vertex number alone.
const char* kSkyVertexShader = R"(#version 330 core
out vec2 vNdc;
void main() {
  vec2 p = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);
  vNdc = p;
  gl_Position = vec4(p, 1.0, 1.0);
}
)";

const char* kSkyFragmentShader = R"(#version 330 core
in vec2 vNdc;
uniform mat4 uInverseViewProj;  // of the camera's rotation alone
uniform vec3 uTop;
uniform vec3 uHorizon;
uniform vec3 uGround;
uniform vec4 uFogColor;  // alpha: fog on
out vec4 outColor;
void main() {
  vec4 p = uInverseViewProj * vec4(vNdc, 1.0, 1.0);
  vec3 dir = normalize(p.xyz / p.w);
  vec3 c = dir.y >= 0.0 ? mix(uHorizon, uTop, pow(min(dir.y, 1.0), 0.45))
                        : mix(uHorizon, uGround, pow(min(-dir.y * 4.0, 1.0), 0.6));
  // In fog the world's far edge melts into the sky instead of showing a seam.
  c = mix(c, uFogColor.rgb, uFogColor.a * (1.0 - smoothstep(0.0, 0.2, dir.y)));
  outColor = vec4(c, 1.0);
}
)";

// Attribute locations match the layout GpuMeshes uploads.
enum : GLuint { kNormalAttribute = 1, kColorAttribute = 2, kUvAttribute = 3 };

constexpr uint64_t kSweepEveryFrames = 300;

template <class T>
struct Tracked {
  std::vector<T*> items;
  bool has(const T& c) const {
    const int i = c.renderSlotInternal;
    return i >= 0 && static_cast<size_t>(i) < items.size() && items[static_cast<size_t>(i)] == &c;
  }
  void add(T& c) {
    if (has(c)) return;
    c.renderSlotInternal = static_cast<int>(items.size());
    items.push_back(&c);
  }
  void remove(T& c) {
    if (!has(c)) return;
    const auto i = static_cast<size_t>(c.renderSlotInternal);
    items[i] = items.back();
    items[i]->renderSlotInternal = static_cast<int>(i);
    items.pop_back();
    c.renderSlotInternal = -1;
  }
  void forget() {
    for (T* c : items) c->renderSlotInternal = -1;
    items.clear();
  }
  // The one in the active scene, else any.
  T* pick(const Engine& engine) const {
    for (T* c : items)
      if (c->object().scene() == engine.activeScene()) return c;
    return items.empty() ? nullptr : items.front();
  }
};

struct Plane {
  Vec3 n;
  float d;
};

std::array<Plane, 6> frustumPlanes(const Mat4& vp) {
  auto row = [&](int r) { return Vec4{vp.m[r], vp.m[4 + r], vp.m[8 + r], vp.m[12 + r]}; };
  const Vec4 r0 = row(0), r1 = row(1), r2 = row(2), r3 = row(3);
  auto plane = [](Vec4 a, Vec4 b, float s) {
    Plane p{{a.x + s * b.x, a.y + s * b.y, a.z + s * b.z}, a.w + s * b.w};
    const float len = p.n.magnitude();
    if (len > 0) {
      p.n = p.n / len;
      p.d /= len;
    }
    return p;
  };
  return {plane(r3, r0, 1),  plane(r3, r0, -1), plane(r3, r1, 1),
          plane(r3, r1, -1), plane(r3, r2, 1),  plane(r3, r2, -1)};
}

float maxAxisScale(const Mat4& m) {
  auto len = [&](size_t c) { return Vec3{m.m[c * 4], m.m[c * 4 + 1], m.m[c * 4 + 2]}.magnitude(); };
  return std::max({len(0), len(1), len(2)});
}

// The matrix that carries normals (the cofactors of the model's 3 x 3 part) as the shader
// wants it, and whether the model mirrors (which turns the triangles' winding round).
bool normalMatrix(const Mat4& m, float out[9]) {
  auto a = [&](int r, int c) { return m.m[c * 4 + r]; };
  float cof[3][3];
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) {
      const int r1 = (r + 1) % 3, r2 = (r + 2) % 3, c1 = (c + 1) % 3, c2 = (c + 2) % 3;
      cof[r][c] = a(r1, c1) * a(r2, c2) - a(r1, c2) * a(r2, c1);
    }
  const float det = a(0, 0) * cof[0][0] + a(0, 1) * cof[0][1] + a(0, 2) * cof[0][2];
  const float s = det < 0 ? -1.0f : 1.0f;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) out[c * 3 + r] = cof[r][c] * s;
  return det < 0;
}

}  // namespace

struct Renderer::Impl {
  explicit Impl(Engine& e) : meshes(e.log()), painter(e) {}

  bool init(std::string& error);
  void release();
  void drawWorld(Engine& engine, Camera& cam, Stats& stats);
  void drawSky(const Camera& cam, const RenderSettings& rs);
  void drawMesh(const Material& m, const GpuMesh& g, const Mat4& model);

  gl::Program meshProgram, skyProgram;
  struct {
    int model, viewProj, normalMatrix, tiling, color, flags, emission, sunDirection, sunColor, ambient, cameraPos, fog,
        fogColor;
  } mu{};
  struct {
    int inverseViewProj, top, horizon, ground, fogColor;
  } su{};
  unsigned emptyVao = 0;
  unsigned sampler = 0;
  GpuTextures textures;
  GpuMeshes meshes;
  UiBatch ui;
  UiPainter painter;
  ScaledTarget scaled;
  Tracked<MeshRenderer> renderers;
  Tracked<Light> lights;
  Tracked<RenderSettings> settings;
  RenderSettings defaults;
  struct Blended {
    float distance;
    const Material* material;
    const GpuMesh* gpu;
    Mat4 model;
  };
  std::vector<Blended> blended;
  // The debug view's boxes of this frame, drawn with the transparent meshes.
  std::vector<Material> debugMaterials;
  void addDebugBoxes(Engine& engine, Vec3 eye);
  bool cullingOn = true;
  bool mirrored = false;
  bool offsetOn = false;
  uint64_t frames = 0;
  bool alive = false;
};

bool Renderer::Impl::init(std::string& error) {
  if (!meshProgram.build("mesh", kMeshVertexShader, kMeshFragmentShader, {"aPos", "aNormal", "aColor", "aUv"}, error))
    return false;
  if (!skyProgram.build("sky", kSkyVertexShader, kSkyFragmentShader, {}, error)) return false;
  if (!ui.init(error)) return false;
  const gl::Program& p = meshProgram;
  mu = {p.uniform("uModel"),    p.uniform("uViewProj"), p.uniform("uNormalMatrix"), p.uniform("uTiling"),
        p.uniform("uColor"),    p.uniform("uFlags"),    p.uniform("uEmission"),     p.uniform("uSunDirection"),
        p.uniform("uSunColor"), p.uniform("uAmbient"),  p.uniform("uCameraPos"),    p.uniform("uFog"),
        p.uniform("uFogColor")};
  p.use();
  gl::Uniform1i(p.uniform("uTexture"), 0);
  su = {skyProgram.uniform("uInverseViewProj"), skyProgram.uniform("uTop"), skyProgram.uniform("uHorizon"),
        skyProgram.uniform("uGround"), skyProgram.uniform("uFogColor")};
  gl::GenVertexArrays(1, &emptyVao);
  gl::GenSamplers(1, &sampler);
  gl::SamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  gl::SamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  gl::SamplerParameteri(sampler, GL_TEXTURE_WRAP_S, GL_REPEAT);
  gl::SamplerParameteri(sampler, GL_TEXTURE_WRAP_T, GL_REPEAT);
  blended.reserve(64);
  alive = true;
  return true;
}

void Renderer::Impl::release() {
  if (!alive) return;
  alive = false;
  textures.release();
  meshes.release();
  ui.release();
  scaled.release();
  meshProgram.release();
  skyProgram.release();
  if (emptyVao) gl::DeleteVertexArrays(1, &emptyVao);
  if (sampler) gl::DeleteSamplers(1, &sampler);
  emptyVao = sampler = 0;
}

void Renderer::Impl::drawSky(const Camera& cam, const RenderSettings& rs) {
  const Mat4 rotationOnly = Mat4::trs({}, cam.transform().rotation().inverse(), Vec3::one());
  const Mat4 inv = (cam.projectionMatrix() * rotationOnly).inverse();
  gl::Enable(GL_DEPTH_TEST);
  gl::DepthFunc(GL_LEQUAL);
  gl::DepthMask(GL_FALSE);
  gl::Disable(GL_BLEND);
  gl::Disable(GL_CULL_FACE);
  skyProgram.use();
  gl::UniformMatrix4fv(su.inverseViewProj, 1, GL_FALSE, inv.m);
  gl::Uniform3f(su.top, rs.skyTopColor.r, rs.skyTopColor.g, rs.skyTopColor.b);
  gl::Uniform3f(su.horizon, rs.skyHorizonColor.r, rs.skyHorizonColor.g, rs.skyHorizonColor.b);
  gl::Uniform3f(su.ground, rs.skyGroundColor.r, rs.skyGroundColor.g, rs.skyGroundColor.b);
  gl::Uniform4f(su.fogColor, rs.fogColor.r, rs.fogColor.g, rs.fogColor.b, rs.fog ? 1.0f : 0.0f);
  gl::BindVertexArray(emptyVao);
  gl::DrawArrays(GL_TRIANGLES, 0, 3);
  gl::BindVertexArray(0);
  gl::DepthMask(GL_TRUE);
  if (cullingOn) gl::Enable(GL_CULL_FACE);
}

void Renderer::Impl::drawMesh(const Material& m, const GpuMesh& g, const Mat4& model) {
  float nm[9];
  const bool mirror = normalMatrix(model, nm);
  if (mirror != mirrored) {
    gl::FrontFace(mirror ? GL_CCW : GL_CW);
    mirrored = mirror;
  }
  if (m.doubleSided == cullingOn) {
    cullingOn = !m.doubleSided;
    if (cullingOn) gl::Enable(GL_CULL_FACE);
    else gl::Disable(GL_CULL_FACE);
  }
  if (m.decal != offsetOn) {
    offsetOn = m.decal;
    if (offsetOn) gl::Enable(GL_POLYGON_OFFSET_FILL);
    else gl::Disable(GL_POLYGON_OFFSET_FILL);
  }
  const unsigned tex = textures.handle(m.texture.get(), true);
  if (tex) gl::BindTexture(GL_TEXTURE_2D, tex);
  gl::UniformMatrix4fv(mu.model, 1, GL_FALSE, model.m);
  gl::UniformMatrix3fv(mu.normalMatrix, 1, GL_FALSE, nm);
  gl::Uniform4f(mu.color, m.color.r, m.color.g, m.color.b, m.color.a);
  gl::Uniform4f(mu.flags, tex ? 1.0f : 0.0f, m.vertexColors && g.hasColors ? 1.0f : 0.0f, m.unlit ? 1.0f : 0.0f, 0);
  gl::Uniform4f(mu.tiling, m.textureScale.x, m.textureScale.y, m.textureOffset.x, m.textureOffset.y);
  gl::Uniform3f(mu.emission, m.emission.r, m.emission.g, m.emission.b);
  // Missing arrays read these values (which are context state, so set them for each mesh).
  if (!g.hasNormals) gl::VertexAttrib3f(kNormalAttribute, 0, 1, 0);
  if (!g.hasColors) gl::VertexAttrib4f(kColorAttribute, 1, 1, 1, 1);
  if (!g.hasUv) gl::VertexAttrib2f(kUvAttribute, 0, 0);
  gl::BindVertexArray(g.vao);
  gl::DrawElements(GL_TRIANGLES, g.indexCount, GL_UNSIGNED_INT, nullptr);
}

void Renderer::Impl::drawWorld(Engine& engine, Camera& cam, Stats& stats) {
  const RenderSettings* picked = settings.pick(engine);
  const RenderSettings& rs = picked ? *picked : defaults;
  if (cam.clearSky) {
    gl::Clear(GL_DEPTH_BUFFER_BIT);
  } else {
    gl::ClearColor(cam.clearColor.r, cam.clearColor.g, cam.clearColor.b, 1);
    gl::Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }

  const Mat4 vp = cam.projectionMatrix() * cam.viewMatrix();
  const auto planes = frustumPlanes(vp);
  const Vec3 eye = cam.transform().position();
  meshProgram.use();
  gl::UniformMatrix4fv(mu.viewProj, 1, GL_FALSE, vp.m);
  gl::Uniform3f(mu.cameraPos, eye.x, eye.y, eye.z);
  gl::Uniform3f(mu.ambient, rs.ambientColor.r, rs.ambientColor.g, rs.ambientColor.b);
  gl::Uniform4f(mu.fog, rs.fogStart, rs.fogEnd, rs.fog ? 1.0f : 0.0f, 0);
  gl::Uniform3f(mu.fogColor, rs.fogColor.r, rs.fogColor.g, rs.fogColor.b);
  Vec3 sunDir{0, -1, 0}, sunColor{};
  if (const Light* sun = lights.pick(engine)) {
    sunDir = sun->direction().normalized();
    sunColor = Vec3{sun->color.r, sun->color.g, sun->color.b} * sun->intensity;
  }
  gl::Uniform3f(mu.sunDirection, sunDir.x, sunDir.y, sunDir.z);
  gl::Uniform3f(mu.sunColor, sunColor.x, sunColor.y, sunColor.z);

  gl::Enable(GL_DEPTH_TEST);
  gl::DepthFunc(GL_LEQUAL);
  gl::DepthMask(GL_TRUE);
  gl::Disable(GL_BLEND);
  gl::Enable(GL_CULL_FACE);
  gl::CullFace(GL_BACK);
  gl::FrontFace(GL_CW);
  cullingOn = true;
  mirrored = false;
  // Decals move a few depth steps toward the camera, more on surfaces seen edge-on.
  gl::PolygonOffset(-1, -4);
  gl::Disable(GL_POLYGON_OFFSET_FILL);
  offsetOn = false;
  gl::ActiveTexture(GL_TEXTURE0);
  gl::BindSampler(0, sampler);

  blended.clear();
  for (MeshRenderer* r : renderers.items) {
    const auto& mesh = r->sharedMesh();
    if (!mesh || mesh->triangles().empty()) continue;
    const Material& m = r->material();
    if (m.transparent && m.color.a <= 0) continue;
    const Mat4 model = r->transform().localToWorldMatrix();
    const Bounds& b = mesh->bounds();
    const Vec3 centre = model.transformPoint(b.center);
    const float radius = b.extents.magnitude() * maxAxisScale(model);
    bool inside = true;
    for (const Plane& p : planes) inside = inside && dot(p.n, centre) + p.d >= -radius;
    if (!inside) {
      ++stats.meshesCulled;
      continue;
    }
    const GpuMesh* g = meshes.get(mesh);
    if (!g) continue;
    if (m.transparent) {
      blended.push_back({(centre - eye).sqrMagnitude(), &m, g, model});
      continue;
    }
    drawMesh(m, *g, model);
    ++stats.meshesDrawn;
  }

  addDebugBoxes(engine, eye);

  // The sky goes in after the opaque meshes, only where they left the far plane showing:
  // shading it under the ground would cost a software rasteriser dearly.
  if (cam.clearSky) drawSky(cam, rs);

  if (!blended.empty()) {
    meshProgram.use();
    std::sort(blended.begin(), blended.end(),
              [](const Blended& a, const Blended& b) { return a.distance > b.distance; });
    gl::Enable(GL_BLEND);
    gl::BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    gl::DepthMask(GL_FALSE);
    for (const Blended& b : blended) {
      drawMesh(*b.material, *b.gpu, b.model);
      ++stats.meshesDrawn;
    }
    gl::DepthMask(GL_TRUE);
    gl::Disable(GL_BLEND);
  }
  gl::BindVertexArray(0);
  gl::BindSampler(0, 0);
  gl::FrontFace(GL_CW);
  gl::Disable(GL_POLYGON_OFFSET_FILL);
  offsetOn = false;
}

void Renderer::Impl::addDebugBoxes(Engine& engine, Vec3 eye) {
  const DebugDraw* debug = debugDraw(engine);
  if (!debug || !debug->enabled() || debug->boxes().empty()) return;
  const GpuMesh* cube = meshes.get(sharedPrimitive(PrimitiveType::Box));
  if (!cube) return;
  // Materials stay put while `blended` points at them: the list is sized once for the frame.
  debugMaterials.assign(debug->boxes().size(), Material{});
  for (size_t i = 0; i < debug->boxes().size(); ++i) {
    const DebugDraw::Box& b = debug->boxes()[i];
    Material& m = debugMaterials[i];
    m.color = b.color;
    m.transparent = true;
    m.unlit = true;
    m.doubleSided = true;
    const Mat4 model = b.localToWorld * Mat4::translate(b.center) * Mat4::scale(b.size);
    blended.push_back({(model.transformPoint({}) - eye).sqrMagnitude(), &m, cube, model});
  }
}

// ---- the system --------------------------------------------------------------------------------

Renderer::Renderer(Engine& engine) : engine_(engine), impl_(std::make_unique<Impl>(engine)) {}

Renderer::~Renderer() {
  shutdown();
  impl_->renderers.forget();
  impl_->lights.forget();
  impl_->settings.forget();
}

std::unique_ptr<Renderer> Renderer::create(Engine& engine, std::string& error) {
  std::unique_ptr<Renderer> r(new Renderer(engine));
  if (!r->impl_->init(error)) return nullptr;
  // Components enabled before the renderer existed.
  for (auto* c : engine.findAllComponents<MeshRenderer>())
    if (c->stateInternal().enabledLive) r->track(*c);
  for (auto* c : engine.findAllComponents<Light>())
    if (c->stateInternal().enabledLive) r->track(*c);
  for (auto* c : engine.findAllComponents<RenderSettings>())
    if (c->stateInternal().enabledLive) r->track(*c);
  engine.gui().setPainter(&r->impl_->painter);
  return r;
}

void Renderer::shutdown() {
  engine_.gui().setPainter(nullptr);
  impl_->release();
}

void Renderer::render() {
  stats_ = {};
  if (!impl_->alive) return;
  const int w = engine_.device().screenWidth(), h = engine_.device().screenHeight();
  if (w <= 0 || h <= 0) return;
  gl::Viewport(0, 0, w, h);
  if (Camera* cam = mainCamera(engine_)) {
    // The player's resolution scale draws the world into a smaller picture; the UI stays sharp.
    const float scale = std::clamp(engine_.device().graphics().resolutionScale, 0.25f, 1.0f);
    const bool scaled =
        scale < 1 && impl_->scaled.begin(ScaledTarget::scaledSize(w, scale), ScaledTarget::scaledSize(h, scale));
    impl_->drawWorld(engine_, *cam, stats_);
    if (scaled) impl_->scaled.end(w, h);
  } else {
    gl::ClearColor(0, 0, 0, 1);
    gl::Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }
  if (auto* ui = engine_.system<UiSystem>()) {
    impl_->painter.addDrawList(ui->drawList(), impl_->ui);
    stats_.uiQuads += static_cast<int>(impl_->ui.quadCount());
    impl_->ui.draw(w, h, impl_->textures);
    stats_.uiDrawCalls += impl_->ui.drawCallsLastFlush();
  }
  if (++impl_->frames % kSweepEveryFrames == 0) impl_->meshes.sweep();
}

void Renderer::frameEnd() {
  if (!impl_->alive || !impl_->painter.hasGui()) {
    impl_->painter.clearGui();
    return;
  }
  const int w = engine_.device().screenWidth(), h = engine_.device().screenHeight();
  impl_->painter.addGui(impl_->ui, static_cast<float>(h));
  stats_.uiQuads += static_cast<int>(impl_->ui.quadCount());
  impl_->ui.draw(w, h, impl_->textures);
  stats_.uiDrawCalls += impl_->ui.drawCallsLastFlush();
  impl_->painter.clearGui();
}

void Renderer::track(MeshRenderer& r) { impl_->renderers.add(r); }
void Renderer::untrack(MeshRenderer& r) { impl_->renderers.remove(r); }
void Renderer::track(Light& l) { impl_->lights.add(l); }
void Renderer::untrack(Light& l) { impl_->lights.remove(l); }
void Renderer::track(RenderSettings& s) { impl_->settings.add(s); }
void Renderer::untrack(RenderSettings& s) { impl_->settings.remove(s); }

}  // namespace engine

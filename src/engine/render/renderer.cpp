#include "engine/render/renderer.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"
#include "engine/render/camera.h"
#include "engine/render/debug_draw.h"
#include "engine/render/frustum.h"
#include "engine/render/gl_api.h"
#include "engine/render/gl_program.h"
#include "engine/render/gpu_cache.h"
#include "engine/render/lighting.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/scaled_target.h"
#include "engine/render/shadow_caster.h"
#include "engine/render/static_batch.h"
#include "engine/render/ui_batch.h"
#include "engine/render/ui_painter.h"
#include "engine/ui/gui.h"
#include "engine/ui/ui_system.h"

namespace engine {

namespace {

// One text for every variant of the mesh shader (see MeshVariant): INSTANCED copies bring their
// placement and their material's colour, tiling and emission each; without it the mesh is in
// world space already (static batches) and those come as uniforms. TEXTURED, VERTEX_COLORS and
// UNLIT leave out what a material does not use.
const char* kMeshVertexShader = R"(
in vec3 aPos;
in vec3 aNormal;
in vec4 aColor;
in vec2 aUv;
#ifdef INSTANCED
in mat4 iModel;
in mat3 iNormalMatrix;
in vec4 iTint;
in vec4 iTiling;  // scale, offset
in vec3 iEmission;
flat out vec4 vTint;
flat out vec3 vEmission;
#else
uniform vec4 uTiling;
#endif
uniform mat4 uViewProj;
out vec3 vWorld;
out vec3 vNormal;
out vec4 vColor;
out vec2 vUv;
#ifdef SHADOW_MAP
uniform mat4 uShadowViewProj;
out vec3 vShadow;  // where the point lies in the shadow map, 0 to 1 on each axis
#endif
void main() {
#ifdef INSTANCED
  vec4 w = iModel * vec4(aPos, 1.0);
  vNormal = iNormalMatrix * aNormal;
  vTint = iTint;
  vEmission = iEmission;
  vec4 tiling = iTiling;
#else
  vec4 w = vec4(aPos, 1.0);
  vNormal = aNormal;
  vec4 tiling = uTiling;
#endif
  vWorld = w.xyz;
  vColor = aColor;
  vUv = aUv * tiling.xy + tiling.zw;
#ifdef SHADOW_MAP
  vShadow = (uShadowViewProj * w).xyz * 0.5 + 0.5;
#endif
  gl_Position = uViewProj * w;
}
)";

const char* kMeshFragmentShader = R"(
in vec3 vWorld;
in vec3 vNormal;
in vec4 vColor;
in vec2 vUv;
#ifdef INSTANCED
flat in vec4 vTint;
flat in vec3 vEmission;
#else
uniform vec4 uTint;
uniform vec3 uEmission;
#define vTint uTint
#define vEmission uEmission
#endif
uniform sampler2D uTexture;
uniform vec3 uSunDirection;
uniform vec3 uSunColor;
uniform vec3 uAmbient;
uniform vec3 uCameraPos;
uniform vec4 uFog;  // start, end, on
uniform vec3 uFogColor;
out vec4 outColor;
#ifdef SHADOW_MAP
in vec3 vShadow;
uniform sampler2DShadow uShadowMap;
uniform vec2 uShadowTexel;  // one texel, and the depth bias
// How much of the sun reaches the point: four filtered taps (each compares four texels), fading
// to full light towards the map's rim so that a caster leaving the map does not cut off sharply.
float sunlit() {
  vec3 s = vShadow;
  vec2 off = abs(s.xy * 2.0 - 1.0);
  float rim = max(off.x, off.y);
  if (rim >= 1.0 || s.z >= 1.0) return 1.0;
  float z = s.z - uShadowTexel.y;
  float t = uShadowTexel.x * 0.75;
  float lit = texture(uShadowMap, vec3(s.xy + vec2(-t, -t), z)) + texture(uShadowMap, vec3(s.xy + vec2(t, -t), z)) +
              texture(uShadowMap, vec3(s.xy + vec2(-t, t), z)) + texture(uShadowMap, vec3(s.xy + vec2(t, t), z));
  return mix(lit * 0.25, 1.0, smoothstep(0.85, 1.0, rim));
}
#endif
void main() {
  vec4 base = vTint;
#ifdef TEXTURED
  // Texture rows run from the top of the image, texture coordinates from its bottom.
  base *= texture(uTexture, vec2(vUv.x, 1.0 - vUv.y));
#endif
#ifdef VERTEX_COLORS
  base *= vColor;
#endif
  vec3 rgb = base.rgb;
#ifndef UNLIT
  vec3 n = dot(vNormal, vNormal) > 1e-12 ? normalize(vNormal) : vec3(0.0, 1.0, 0.0);
  if (!gl_FrontFacing) n = -n;
  vec3 toSun = -uSunDirection;
  float diffuse = max(dot(n, toSun), 0.0);
  vec3 toEye = normalize(uCameraPos - vWorld);
  float shine = diffuse > 0.0 ? pow(max(dot(n, normalize(toSun + toEye)), 0.0), 48.0) * 0.12 : 0.0;
#ifdef SHADOW_MAP
  if (diffuse > 0.0) {
    float lit = sunlit();
    diffuse *= lit;
    shine *= lit;
  }
#endif
  rgb = base.rgb * (uAmbient + uSunColor * diffuse) + uSunColor * shine;
#endif
  rgb += vEmission;
  if (uFog.z > 0.5) {
    float d = distance(uCameraPos, vWorld);
    float f = uFog.y > uFog.x ? clamp((uFog.y - d) / (uFog.y - uFog.x), 0.0, 1.0) : (d < uFog.x ? 1.0 : 0.0);
    rgb = mix(uFogColor, rgb, f);
  }
  outColor = vec4(rgb, base.a);
}
)";

// One triangle that covers the screen, made from the vertex number alone.
const char* kSkyVertexShader = R"(
out vec2 vNdc;
void main() {
  vec2 p = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);
  vNdc = p;
  gl_Position = vec4(p, 1.0, 1.0);
}
)";

const char* kSkyFragmentShader = R"(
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

// A blob shadow: a quad on the ground, darkest at its centre and fading to nothing at its rim;
// the tint's alpha is its strength. Fog veils it as it veils the ground.
const char* kBlobVertexShader = R"(
in vec3 aPos;
in vec2 aUv;
in mat4 iModel;
in vec4 iTint;
uniform mat4 uViewProj;
out vec2 vAt;
out vec3 vWorld;
flat out float vStrength;
void main() {
  vec4 w = iModel * vec4(aPos, 1.0);
  vWorld = w.xyz;
  vAt = aUv * 2.0 - 1.0;
  vStrength = iTint.a;
  gl_Position = uViewProj * w;
}
)";

const char* kBlobFragmentShader = R"(
in vec2 vAt;
in vec3 vWorld;
flat in float vStrength;
uniform vec3 uCameraPos;
uniform vec4 uFog;  // start, end, on
out vec4 outColor;
void main() {
  float r = length(vAt);
  float a = vStrength * (1.0 - smoothstep(0.45, 1.0, r));
  if (uFog.z > 0.5) {
    float d = distance(uCameraPos, vWorld);
    a *= uFog.y > uFog.x ? clamp((uFog.y - d) / (uFog.y - uFog.x), 0.0, 1.0) : (d < uFog.x ? 1.0 : 0.0);
  }
  outColor = vec4(0.0, 0.0, 0.0, a);
}
)";

// The shadow map: the depth of what casts a shadow, seen from the sun.
const char* kDepthVertexShader = R"(
in vec3 aPos;
in mat4 iModel;
uniform mat4 uViewProj;
void main() { gl_Position = uViewProj * (iModel * vec4(aPos, 1.0)); }
)";

const char* kDepthFragmentShader = R"(
out vec4 outColor;
void main() { outColor = vec4(1.0); }
)";

constexpr uint64_t kSweepEveryFrames = 300;
// Blob shadows: how far below an object the ground is looked for, the height over the ground at
// which a shadow has faded out, how much it spreads per metre of height, and its lift off the
// ground against flicker.
constexpr float kShadowReach = 30;
constexpr float kShadowFadeHeight = 9;
constexpr float kShadowSpreadPerMetre = 0.12f;
constexpr float kShadowLift = 0.03f;
// The sun's height (the downward part of its unit direction) below which shadows fall straight
// down rather than stretching far along the ground.
constexpr float kShadowSunLowest = 0.45f;
// The shadow map: its side in texels, the radius of the ground it covers, how far ahead of the
// camera that circle's centre lies (a chase camera looks at the bike from a few metres behind),
// how far towards the sun casters above it are still caught, and the depth bias in map units.
constexpr int kShadowMapSize = 1024;
constexpr float kShadowMapRadius = 20;
constexpr float kShadowMapAhead = 10;
constexpr float kShadowMapReach = 60;
constexpr float kShadowMapBias = 0.0005f;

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

// What each drawn copy of a mesh carries (the instance attributes of gpu_cache.h).
struct Instance {
  float model[16];
  float normal[9];
  float tint[4];
  float tiling[4];
  float emission[3];
};

Instance makeInstance(const Mat4& model, const float normal[9], const Material& m) {
  Instance i{};
  std::copy(model.m, model.m + 16, i.model);
  std::copy(normal, normal + 9, i.normal);
  i.tint[0] = m.color.r, i.tint[1] = m.color.g, i.tint[2] = m.color.b, i.tint[3] = m.color.a;
  i.tiling[0] = m.textureScale.x, i.tiling[1] = m.textureScale.y;
  i.tiling[2] = m.textureOffset.x, i.tiling[3] = m.textureOffset.y;
  i.emission[0] = m.emission.r, i.emission[1] = m.emission.g, i.emission[2] = m.emission.b;
  return i;
}

// Copies that one draw call can show together.
struct DrawKey {
  const GpuMesh* gpu = nullptr;
  bool instanced = true;  // else a static batch, already in place
  unsigned texture = 0;
  bool vertexColors = false;
  bool unlit = false;
  bool doubleSided = false;
  bool mirrored = false;
  bool decal = false;
  bool receivesShadow = false;  // from the shadow map; never set with unlit
  auto tied() const {
    return std::tie(gpu, instanced, texture, vertexColors, unlit, doubleSided, mirrored, decal, receivesShadow);
  }
  // Which variant of the mesh shader draws it.
  unsigned variant() const {
    return (instanced ? 1u : 0u) | (texture ? 2u : 0u) | (vertexColors ? 4u : 0u) | (unlit ? 8u : 0u) |
           (receivesShadow ? 16u : 0u);
  }
  bool operator<(const DrawKey& o) const { return tied() < o.tied(); }
  bool operator==(const DrawKey& o) const { return tied() == o.tied(); }
};

struct Draw {
  DrawKey key;
  size_t firstInstance = 0;
  int instances = 0;
  // How far from the eye the farthest point of what it draws lies: opaque draws go nearest
  // first, so that what they hide fails the depth test before it is shaded (the ground last).
  float reach = 0;
};

float reachOf(const Bounds& world, Vec3 eye) { return (world.center - eye).magnitude() + world.extents.magnitude(); }

std::shared_ptr<Mesh> makeBlobQuad() {
  auto m = std::make_shared<Mesh>();
  m->name = "blob shadow";
  const Vec3 v[] = {{-0.5f, 0, -0.5f}, {-0.5f, 0, 0.5f}, {0.5f, 0, 0.5f}, {0.5f, 0, -0.5f}};
  const Vec2 uv[] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
  const uint32_t t[] = {0, 1, 2, 0, 2, 3};
  m->setVertices(std::span<const Vec3>(v));
  m->setUv(std::span<const Vec2>(uv));
  m->setTriangles(std::span<const uint32_t>(t));
  return m;
}

}  // namespace

struct Renderer::Impl {
  explicit Impl(Engine& e) : meshes(e.log()), painter(e) {}

  bool init(std::string& error);
  void release();
  void refreshBatches(const Options& options);
  void drawWorld(Engine& engine, Camera& cam, const Options& options, Stats& stats);
  void drawSky(const Camera& cam, const RenderSettings& rs);
  DrawKey keyFor(const Material& m, const GpuMesh& g, bool mirrored);
  void drawBatch(const Draw& d);
  void pointInstances(size_t first);
  void gatherShadows(Engine& engine, const Frustum& view, Vec3 sunDirection);
  bool placeShadowMap(const Camera& cam, Vec3 sunDirection);
  bool makeShadowMap();
  void drawShadowMap(Stats& stats);
  struct Caster;
  Caster* casterOf(MeshRenderer& r);

  // The mesh shader in each combination of its defines (DrawKey::variant), with the frame whose
  // view and light its uniforms hold.
  struct MeshVariant {
    gl::Program program;
    int viewProj, sunDirection, sunColor, ambient, cameraPos, fog, fogColor, tint, tiling, emission;
    int shadowViewProj, shadowTexel;
    uint64_t frame = ~uint64_t{0};
  };
  static constexpr unsigned kVariants = 32;
  std::array<MeshVariant, kVariants> meshVariants;
  unsigned currentVariant = kVariants;
  struct {
    Mat4 viewProj, shadowViewProj;
    Vec3 eye, ambient, fogColor, sunDirection, sunColor;
    float fog[4];
  } frameUniforms{};
  void useVariant(unsigned v);
  gl::Program skyProgram, blobProgram, depthProgram;
  int depthViewProj = -1;
  struct {
    int inverseViewProj, top, horizon, ground, fogColor;
  } su{};
  struct {
    int viewProj, cameraPos, fog;
  } bu{};
  unsigned emptyVao = 0;
  unsigned sampler = 0;
  unsigned instanceVbo = 0;
  size_t instanceBytes = 0;
  GpuTextures textures;
  GpuMeshes meshes;
  UiBatch ui;
  UiPainter painter;
  ScaledTarget scaled;
  Tracked<MeshRenderer> renderers;
  Tracked<Light> lights;
  Tracked<RenderSettings> settings;
  RenderSettings defaults;
  StaticBatches batches;
  // Set when a scene has loaded (by the engine's callback, which may outlive the renderer).
  std::shared_ptr<bool> batchesStale = std::make_shared<bool>(true);
  std::vector<MeshRenderer*> moved;

  // The frame's draws: every instance goes into one buffer, uploaded once.
  std::vector<Instance> instances;
  struct Loose {
    DrawKey key;
    Instance instance;
    float reach;
  };
  std::vector<Loose> loose;
  std::vector<Draw> opaqueDraws;
  struct Blended {
    float distance;
    DrawKey key;
    Instance instance;
  };
  std::vector<Blended> blended;
  std::vector<Draw> blendedDraws;

  struct Caster {
    Object* owner = nullptr;
    const RigidBody* body = nullptr;
    float strength = ShadowCaster::kDefaultStrength;
    float size = 1;
    Mat4 toLocal;
    Bounds local;
    bool seen = false;
  };
  std::vector<Caster> casters;
  std::unordered_map<const Object*, size_t> casterIndex;
  std::vector<Instance> blobs;
  std::shared_ptr<Mesh> blobQuad;

  // The shadow map of this frame: the ground it covers (a sphere ahead of the camera), the sun's
  // view of it, and the casters inside, drawn instanced per mesh.
  struct ShadowCopy {
    const GpuMesh* gpu;
    Instance instance;
  };
  bool shadowMapOn = false;
  Vec3 shadowCentre;
  Mat4 shadowViewProj;
  std::vector<ShadowCopy> shadowCopies;
  std::vector<Draw> shadowDraws;
  unsigned shadowTexture = 0, shadowFbo = 0;
  bool shadowMapFailed = false;

  // Adds the debug view's boxes of this frame to the transparent meshes.
  void addDebugBoxes(Engine& engine, Vec3 eye, Stats& stats);
  bool cullingOn = true;
  bool mirrored = false;
  bool offsetOn = false;
  uint64_t frames = 0;
  bool alive = false;
};

bool Renderer::Impl::init(std::string& error) {
  using A = gl::Program::Attribute;
  for (unsigned v = 0; v < kVariants; ++v) {
    std::string defines;
    if (v & 1u) defines += "#define INSTANCED\n";
    if (v & 2u) defines += "#define TEXTURED\n";
    if (v & 4u) defines += "#define VERTEX_COLORS\n";
    if (v & 8u) defines += "#define UNLIT\n";
    // Unlit surfaces take no sun, so they have no shadow to receive.
    if ((v & 8u) && (v & 16u)) continue;
    if (v & 16u) defines += "#define SHADOW_MAP\n";
    MeshVariant& m = meshVariants[v];
    if (!m.program.buildLocated(
            "mesh", kMeshVertexShader, kMeshFragmentShader,
            {A{"aPos", kPositionAttribute}, A{"aNormal", kNormalAttribute}, A{"aColor", kColorAttribute},
             A{"aUv", kUvAttribute}, A{"iModel", kModelAttribute}, A{"iNormalMatrix", kNormalMatrixAttribute},
             A{"iTint", kTintAttribute}, A{"iTiling", kTilingAttribute}, A{"iEmission", kEmissionAttribute}},
            error, defines))
      return false;
    const gl::Program& p = m.program;
    m.viewProj = p.uniform("uViewProj");
    m.sunDirection = p.uniform("uSunDirection");
    m.sunColor = p.uniform("uSunColor");
    m.ambient = p.uniform("uAmbient");
    m.cameraPos = p.uniform("uCameraPos");
    m.fog = p.uniform("uFog");
    m.fogColor = p.uniform("uFogColor");
    m.tint = p.uniform("uTint");
    m.tiling = p.uniform("uTiling");
    m.emission = p.uniform("uEmission");
    m.shadowViewProj = p.uniform("uShadowViewProj");
    m.shadowTexel = p.uniform("uShadowTexel");
    p.use();
    gl::Uniform1i(p.uniform("uTexture"), 0);
    gl::Uniform1i(p.uniform("uShadowMap"), 1);
  }
  if (!skyProgram.build("sky", kSkyVertexShader, kSkyFragmentShader, {}, error)) return false;
  if (!blobProgram.buildLocated("shadow", kBlobVertexShader, kBlobFragmentShader,
                                {A{"aPos", kPositionAttribute}, A{"aUv", kUvAttribute}, A{"iModel", kModelAttribute},
                                 A{"iTint", kTintAttribute}},
                                error))
    return false;
  if (!depthProgram.buildLocated("shadow map", kDepthVertexShader, kDepthFragmentShader,
                                 {A{"aPos", kPositionAttribute}, A{"iModel", kModelAttribute}}, error))
    return false;
  depthViewProj = depthProgram.uniform("uViewProj");
  if (!ui.init(error)) return false;
  su = {skyProgram.uniform("uInverseViewProj"), skyProgram.uniform("uTop"), skyProgram.uniform("uHorizon"),
        skyProgram.uniform("uGround"), skyProgram.uniform("uFogColor")};
  bu = {blobProgram.uniform("uViewProj"), blobProgram.uniform("uCameraPos"), blobProgram.uniform("uFog")};
  gl::GenVertexArrays(1, &emptyVao);
  gl::GenBuffers(1, &instanceVbo);
  gl::GenSamplers(1, &sampler);
  gl::SamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  gl::SamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  gl::SamplerParameteri(sampler, GL_TEXTURE_WRAP_S, GL_REPEAT);
  gl::SamplerParameteri(sampler, GL_TEXTURE_WRAP_T, GL_REPEAT);
  blobQuad = makeBlobQuad();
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
  for (MeshVariant& m : meshVariants) m.program.release();
  skyProgram.release();
  blobProgram.release();
  depthProgram.release();
  if (shadowFbo) gl::DeleteFramebuffers(1, &shadowFbo);
  if (shadowTexture) gl::DeleteTextures(1, &shadowTexture);
  shadowFbo = shadowTexture = 0;
  if (emptyVao) gl::DeleteVertexArrays(1, &emptyVao);
  if (instanceVbo) gl::DeleteBuffers(1, &instanceVbo);
  if (sampler) gl::DeleteSamplers(1, &sampler);
  emptyVao = sampler = instanceVbo = 0;
}

void Renderer::Impl::refreshBatches(const Options& options) {
  std::vector<MeshRenderer*> taken, released;
  if (*batchesStale) {
    *batchesStale = false;
    // What is merged now goes back among the candidates before the new batches are made.
    batches.build({}, taken, released);
    for (MeshRenderer* r : released) renderers.add(*r);
    if (options.staticBatching) {
      released.clear();
      batches.build(renderers.items, taken, released);
      for (MeshRenderer* r : taken) renderers.remove(*r);
    }
    return;
  }
  moved.clear();
  batches.refresh(moved);
  for (MeshRenderer* r : moved) renderers.add(*r);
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

DrawKey Renderer::Impl::keyFor(const Material& m, const GpuMesh& g, bool mirror) {
  DrawKey k;
  k.gpu = &g;
  k.texture = textures.handle(m.texture.get(), true);
  k.vertexColors = m.vertexColors && g.hasColors;
  k.unlit = m.unlit;
  k.doubleSided = m.doubleSided;
  k.mirrored = mirror;
  k.decal = m.decal;
  return k;
}

void Renderer::Impl::pointInstances(size_t first) {
  constexpr auto stride = static_cast<GLsizei>(sizeof(Instance));
  const size_t base = first * sizeof(Instance);
  auto at = [&](size_t offset) { return reinterpret_cast<const void*>(base + offset); };
  for (GLuint c = 0; c < 4; ++c)
    gl::VertexAttribPointer(kModelAttribute + c, 4, GL_FLOAT, GL_FALSE, stride,
                            at(offsetof(Instance, model) + c * 4 * sizeof(float)));
  for (GLuint c = 0; c < 3; ++c)
    gl::VertexAttribPointer(kNormalMatrixAttribute + c, 3, GL_FLOAT, GL_FALSE, stride,
                            at(offsetof(Instance, normal) + c * 3 * sizeof(float)));
  gl::VertexAttribPointer(kTintAttribute, 4, GL_FLOAT, GL_FALSE, stride, at(offsetof(Instance, tint)));
  gl::VertexAttribPointer(kTilingAttribute, 4, GL_FLOAT, GL_FALSE, stride, at(offsetof(Instance, tiling)));
  gl::VertexAttribPointer(kEmissionAttribute, 3, GL_FLOAT, GL_FALSE, stride, at(offsetof(Instance, emission)));
}

void Renderer::Impl::useVariant(unsigned v) {
  MeshVariant& m = meshVariants[v];
  if (currentVariant != v) {
    m.program.use();
    currentVariant = v;
  }
  if (m.frame == frames) return;
  m.frame = frames;
  const auto& u = frameUniforms;
  gl::UniformMatrix4fv(m.viewProj, 1, GL_FALSE, u.viewProj.m);
  gl::Uniform3f(m.cameraPos, u.eye.x, u.eye.y, u.eye.z);
  gl::Uniform3f(m.ambient, u.ambient.x, u.ambient.y, u.ambient.z);
  gl::Uniform4f(m.fog, u.fog[0], u.fog[1], u.fog[2], u.fog[3]);
  gl::Uniform3f(m.fogColor, u.fogColor.x, u.fogColor.y, u.fogColor.z);
  gl::Uniform3f(m.sunDirection, u.sunDirection.x, u.sunDirection.y, u.sunDirection.z);
  gl::Uniform3f(m.sunColor, u.sunColor.x, u.sunColor.y, u.sunColor.z);
  if (v & 16u) {
    gl::UniformMatrix4fv(m.shadowViewProj, 1, GL_FALSE, u.shadowViewProj.m);
    gl::Uniform2f(m.shadowTexel, 1.0f / kShadowMapSize, kShadowMapBias);
  }
}

void Renderer::Impl::drawBatch(const Draw& d) {
  const DrawKey& k = d.key;
  useVariant(k.variant());
  if (k.mirrored != mirrored) {
    gl::FrontFace(k.mirrored ? GL_CCW : GL_CW);
    mirrored = k.mirrored;
  }
  if (k.doubleSided == cullingOn) {
    cullingOn = !k.doubleSided;
    if (cullingOn) gl::Enable(GL_CULL_FACE);
    else gl::Disable(GL_CULL_FACE);
  }
  if (k.decal != offsetOn) {
    offsetOn = k.decal;
    if (offsetOn) gl::Enable(GL_POLYGON_OFFSET_FILL);
    else gl::Disable(GL_POLYGON_OFFSET_FILL);
  }
  if (k.texture) gl::BindTexture(GL_TEXTURE_2D, k.texture);
  if (!k.instanced) {
    const Instance& one = instances[d.firstInstance];
    const MeshVariant& m = meshVariants[currentVariant];
    gl::Uniform4f(m.tint, one.tint[0], one.tint[1], one.tint[2], one.tint[3]);
    gl::Uniform4f(m.tiling, one.tiling[0], one.tiling[1], one.tiling[2], one.tiling[3]);
    gl::Uniform3f(m.emission, one.emission[0], one.emission[1], one.emission[2]);
  }
  // Missing arrays read these values (which are context state, so set them for each mesh).
  if (!k.gpu->hasNormals) gl::VertexAttrib3f(kNormalAttribute, 0, 1, 0);
  if (!k.gpu->hasColors) gl::VertexAttrib4f(kColorAttribute, 1, 1, 1, 1);
  if (!k.gpu->hasUv) gl::VertexAttrib2f(kUvAttribute, 0, 0);
  gl::BindVertexArray(k.gpu->vao);
  // Even a variant that reads no instance attributes draws with them pointing somewhere valid.
  pointInstances(d.firstInstance);
  if (k.instanced) gl::DrawElementsInstanced(GL_TRIANGLES, k.gpu->indexCount, GL_UNSIGNED_INT, nullptr, d.instances);
  else gl::DrawElements(GL_TRIANGLES, k.gpu->indexCount, GL_UNSIGNED_INT, nullptr);
}

Renderer::Impl::Caster* Renderer::Impl::casterOf(MeshRenderer& r) {
  // The nearest object at or above the renderer's that casts a shadow: a ShadowCaster, else a
  // rigid body.
  for (Object* o = &r.object(); o; o = o->parent()) {
    const ShadowCaster* marked = nullptr;
    const RigidBody* body = nullptr;
    for (const auto& c : o->components()) {
      if (!marked) marked = dynamic_cast<const ShadowCaster*>(c.get());
      if (!body) body = dynamic_cast<const RigidBody*>(c.get());
    }
    if (!marked && !body) continue;
    if (marked && !marked->isActiveAndEnabled()) return nullptr;
    auto [it, fresh] = casterIndex.try_emplace(o, casters.size());
    if (fresh) {
      Caster c;
      c.owner = o;
      c.body = body ? body : o->getComponentInParent<RigidBody>();
      if (marked) {
        c.strength = std::clamp(marked->strength, 0.0f, 1.0f);
        c.size = std::max(marked->size, 0.0f);
      } else {
        c.size = ShadowCaster().size;
      }
      // The caster's own axes without its scale, so that the footprint is in metres.
      c.toLocal = Mat4::trs(o->transform().position(), o->transform().rotation(), Vec3::one()).inverse();
      casters.push_back(c);
    }
    return &casters[it->second];
  }
  return nullptr;
}

bool Renderer::Impl::makeShadowMap() {
  if (shadowFbo) return true;
  if (shadowMapFailed) return false;
  gl::GenTextures(1, &shadowTexture);
  gl::BindTexture(GL_TEXTURE_2D, shadowTexture);
  gl::TexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, kShadowMapSize, kShadowMapSize, 0, GL_DEPTH_COMPONENT,
                 GL_UNSIGNED_INT, nullptr);
  // Linear filtering with comparison blends four texels' results in each tap.
  gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
  gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
  gl::BindTexture(GL_TEXTURE_2D, 0);
  GLint previous = 0;
  gl::GetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &previous);
  gl::GenFramebuffers(1, &shadowFbo);
  gl::BindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
  gl::FramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTexture, 0);
  const GLenum none = GL_NONE;
  gl::DrawBuffers(1, &none);
  gl::ReadBuffer(GL_NONE);
  const bool complete = gl::CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  gl::BindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
  if (!complete) {
    // Blob shadows take over for good rather than trying again every frame.
    gl::DeleteFramebuffers(1, &shadowFbo);
    gl::DeleteTextures(1, &shadowTexture);
    shadowFbo = shadowTexture = 0;
    shadowMapFailed = true;
  }
  return complete;
}

bool Renderer::Impl::placeShadowMap(const Camera& cam, Vec3 sunDirection) {
  const Vec3 f = sunDirection.normalized();
  if (f.y > -0.05f) return false;  // a sun at or under the horizon casts nothing worth drawing
  // The sun's view: rows right, up and towards the ground, with no translation (the
  // projection's box is placed around the centre instead).
  const Vec3 ref = std::abs(f.y) > 0.99f ? Vec3::forward() : Vec3::up();
  const Vec3 r = cross(ref, f).normalized();
  const Vec3 u = cross(f, r);
  Mat4 view;
  const Vec3 rows[3] = {r, u, f};
  for (int i = 0; i < 3; ++i) {
    view.m[0 + i] = rows[i].x;
    view.m[4 + i] = rows[i].y;
    view.m[8 + i] = rows[i].z;
  }
  shadowCentre = cam.transform().position() + cam.transform().rotation() * Vec3::forward() * kShadowMapAhead;
  // Whole texels only, so that the map's edges do not crawl along shadows as the camera moves.
  const float texel = 2 * kShadowMapRadius / kShadowMapSize;
  const float cx = std::round(dot(r, shadowCentre) / texel) * texel;
  const float cy = std::round(dot(u, shadowCentre) / texel) * texel;
  const float cz = dot(f, shadowCentre);
  const float R = kShadowMapRadius;
  shadowViewProj = Mat4::ortho(cx - R, cx + R, cy - R, cy + R, cz - R - kShadowMapReach, cz + R) * view;
  return true;
}

void Renderer::Impl::drawShadowMap(Stats& stats) {
  GLint previous = 0, viewport[4] = {};
  gl::GetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &previous);
  gl::GetIntegerv(GL_VIEWPORT, viewport);
  gl::BindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
  gl::Viewport(0, 0, kShadowMapSize, kShadowMapSize);
  gl::Enable(GL_DEPTH_TEST);
  gl::DepthFunc(GL_LEQUAL);
  gl::DepthMask(GL_TRUE);
  gl::Clear(GL_DEPTH_BUFFER_BIT);
  // Both sides: a caster's open or mirrored parts still block the sun.
  gl::Disable(GL_CULL_FACE);
  depthProgram.use();
  gl::UniformMatrix4fv(depthViewProj, 1, GL_FALSE, shadowViewProj.m);
  gl::BindBuffer(GL_ARRAY_BUFFER, instanceVbo);
  for (const Draw& d : shadowDraws) {
    gl::BindVertexArray(d.key.gpu->vao);
    pointInstances(d.firstInstance);
    gl::DrawElementsInstanced(GL_TRIANGLES, d.key.gpu->indexCount, GL_UNSIGNED_INT, nullptr, d.instances);
    ++stats.worldDrawCalls;
    stats.triangles += d.key.gpu->indexCount / 3 * d.instances;
    stats.shadows += d.instances;
  }
  gl::BindVertexArray(0);
  gl::BindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
  gl::Viewport(viewport[0], viewport[1], viewport[2], viewport[3]);
  gl::Enable(GL_CULL_FACE);
}

void Renderer::Impl::gatherShadows(Engine& engine, const Frustum& view, Vec3 sunDirection) {
  // A shadow falls where the sun's ray through the object's centre meets the ground, so it shows
  // beside what casts it; with the sun low (or none), straight below.
  const Vec3 along = sunDirection.y < -kShadowSunLowest ? sunDirection.normalized() : Vec3{0, -1, 0};
  blobs.clear();
  PhysicsWorld* world = physics(engine);
  if (!world) return;
  for (const Caster& c : casters) {
    if (!c.seen || c.strength <= 0) continue;
    const Transform& t = c.owner->transform();
    const Quat rot = t.rotation();
    const Mat4 toWorld = Mat4::trs(t.position(), rot, Vec3::one());
    const Vec3 centre = toWorld.transformPoint(c.local.center);
    RaycastHit hit;
    if (!world->raycast(centre, along, kShadowReach + c.local.extents.magnitude(), hit, false, c.body)) continue;
    const float height = std::max(0.0f, centre.y - c.local.extents.y - hit.point.y);
    const float fade = 1 - height / kShadowFadeHeight;
    if (fade <= 0) continue;
    Vec3 n = hit.normal.sqrMagnitude() > 0 ? hit.normal.normalized() : Vec3::up();
    if (n.y < 0) n = n * -1.0f;
    Vec3 f = rot * Vec3::forward();
    f = f - n * dot(f, n);
    if (f.sqrMagnitude() < 1e-6f) f = rot * Vec3::up() - n * dot(rot * Vec3::up(), n);
    f = f.sqrMagnitude() > 1e-12f ? f.normalized() : Vec3::forward();
    const Vec3 right = cross(n, f);
    const float grow = c.size * (1 + height * kShadowSpreadPerMetre);
    const float across = std::max(0.1f, c.local.extents.x * grow) * 2;
    const float along = std::max(0.1f, c.local.extents.z * grow) * 2;
    Mat4 m;
    // Halfway back towards the object along the ground, so that the shadow reaches from under it
    // (where it stands) towards where the sun casts it.
    Vec3 back = (hit.point - centre) * 0.5f;
    back = back - n * dot(back, n);
    const Vec3 cols[4] = {right * across, n, f * along, hit.point - back + n * kShadowLift};
    for (size_t i = 0; i < 4; ++i) {
      m.m[i * 4] = cols[i].x;
      m.m[i * 4 + 1] = cols[i].y;
      m.m[i * 4 + 2] = cols[i].z;
      m.m[i * 4 + 3] = i == 3 ? 1.0f : 0.0f;
    }
    if (!view.sees(blobQuad->bounds(), m)) continue;
    Instance inst{};
    std::copy(m.m, m.m + 16, inst.model);
    inst.tint[3] = c.strength * fade;
    blobs.push_back(inst);
  }
}

void Renderer::Impl::drawWorld(Engine& engine, Camera& cam, const Options& options, Stats& stats) {
  const RenderSettings* picked = settings.pick(engine);
  const RenderSettings& rs = picked ? *picked : defaults;
  if (cam.clearSky) {
    gl::Clear(GL_DEPTH_BUFFER_BIT);
  } else {
    gl::ClearColor(cam.clearColor.r, cam.clearColor.g, cam.clearColor.b, 1);
    gl::Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }
  refreshBatches(options);

  const Mat4 view = cam.viewMatrix();
  const Mat4 vp = cam.projectionMatrix() * view;
  // Beyond the fog's end everything is fog colour: nothing there need be drawn.
  const float fogEnd = std::max(rs.fogStart, rs.fogEnd);
  const Frustum frustum(cam.projectionMatrix(rs.fog ? fogEnd : cam.farClip) * view);
  const Vec3 eye = cam.transform().position();

  instances.clear();
  loose.clear();
  opaqueDraws.clear();
  blended.clear();
  blendedDraws.clear();
  casters.clear();
  casterIndex.clear();
  shadowCopies.clear();
  shadowDraws.clear();
  const Light* sun = lights.pick(engine);
  shadowMapOn = options.shadows && options.shadowMap && sun && makeShadowMap() && placeShadowMap(cam, sun->direction());
  const Frustum sunView = shadowMapOn ? Frustum(shadowViewProj) : Frustum();

  // Static batches: one instance each, placed where they are, white (their colours are in the
  // vertices).
  for (const StaticBatches::Cell& cell : batches.cells()) {
    if (cell.objects == 0) continue;
    if (options.culling && !frustum.sees(cell.bounds)) {
      stats.objectsCulled += cell.objects;
      continue;
    }
    stats.objectsDrawn += cell.objects;
    stats.mergedObjects += cell.objects;
    for (const StaticBatches::Group& group : cell.groups) {
      const GpuMesh* g = meshes.get(group.mesh);
      if (!g) continue;
      float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
      DrawKey key = keyFor(group.material, *g, false);
      key.instanced = false;
      key.receivesShadow = shadowMapOn && !key.unlit;
      opaqueDraws.push_back({key, instances.size(), 1, reachOf(group.mesh->bounds(), eye)});
      instances.push_back(makeInstance(Mat4::identity(), identity, group.material));
    }
  }

  for (MeshRenderer* r : renderers.items) {
    const auto& mesh = r->sharedMesh();
    if (!mesh || mesh->triangles().empty()) continue;
    const Material& m = r->material();
    if (m.transparent && m.color.a <= 0) continue;
    const Mat4 model = r->transform().localToWorldMatrix();
    const Bounds& b = mesh->bounds();
    Caster* caster = options.shadows ? casterOf(*r) : nullptr;
    if (caster) {
      const Bounds local = worldBounds(b, caster->toLocal * model);
      caster->local = caster->seen ? enclose(caster->local, local) : local;
      caster->seen = true;
      // Into the shadow map even when out of view: its shadow may still fall in view.
      if (shadowMapOn && caster->strength > 0 && !m.transparent && sunView.sees(b, model))
        if (const GpuMesh* g = meshes.get(mesh)) {
          ShadowCopy& copy = shadowCopies.emplace_back(ShadowCopy{g, {}});
          std::copy(model.m, model.m + 16, copy.instance.model);
        }
    }
    if (options.culling && !frustum.sees(b, model)) {
      ++stats.objectsCulled;
      continue;
    }
    const GpuMesh* g = meshes.get(mesh);
    if (!g) continue;
    float nm[9];
    const bool mirror = normalMatrix(model, nm);
    ++stats.objectsDrawn;
    if (m.transparent) {
      blended.push_back(
          {(model.transformPoint(b.center) - eye).sqrMagnitude(), keyFor(m, *g, mirror), makeInstance(model, nm, m)});
      continue;
    }
    DrawKey key = keyFor(m, *g, mirror);
    // What casts into the map does not receive from it, so that nothing shadows itself.
    key.receivesShadow = shadowMapOn && !caster && !key.unlit;
    loose.push_back({key, makeInstance(model, nm, m), reachOf(worldBounds(b, model), eye)});
  }

  // With no caster in the map (the menu, the garage), nothing need draw it or read it.
  if (shadowMapOn && shadowCopies.empty()) {
    shadowMapOn = false;
    for (Draw& d : opaqueDraws) d.key.receivesShadow = false;
    for (Loose& l : loose) l.key.receivesShadow = false;
  }

  // Copies of one mesh with one look go in one draw.
  if (options.instancing)
    std::stable_sort(loose.begin(), loose.end(), [](const Loose& a, const Loose& b) { return a.key < b.key; });
  for (const Loose& l : loose) {
    if (options.instancing && !opaqueDraws.empty() && opaqueDraws.back().key == l.key &&
        opaqueDraws.back().firstInstance + static_cast<size_t>(opaqueDraws.back().instances) == instances.size()) {
      ++opaqueDraws.back().instances;
      opaqueDraws.back().reach = std::min(opaqueDraws.back().reach, l.reach);
    } else {
      opaqueDraws.push_back({l.key, instances.size(), 1, l.reach});
    }
    instances.push_back(l.instance);
  }
  std::stable_sort(opaqueDraws.begin(), opaqueDraws.end(),
                   [](const Draw& a, const Draw& b) { return a.reach < b.reach; });

  if (options.shadows && !shadowMapOn) gatherShadows(engine, frustum, sun ? sun->direction() : Vec3{0, -1, 0});
  else blobs.clear();
  const size_t firstBlob = instances.size();
  instances.insert(instances.end(), blobs.begin(), blobs.end());

  if (shadowMapOn) {
    if (options.instancing)
      std::stable_sort(shadowCopies.begin(), shadowCopies.end(),
                       [](const ShadowCopy& a, const ShadowCopy& b) { return a.gpu < b.gpu; });
    for (const ShadowCopy& c : shadowCopies) {
      if (options.instancing && !shadowDraws.empty() && shadowDraws.back().key.gpu == c.gpu) {
        ++shadowDraws.back().instances;
      } else {
        DrawKey key;
        key.gpu = c.gpu;
        shadowDraws.push_back({key, instances.size(), 1});
      }
      instances.push_back(c.instance);
    }
  }

  addDebugBoxes(engine, eye, stats);
  std::sort(blended.begin(), blended.end(), [](const Blended& a, const Blended& b) { return a.distance > b.distance; });
  for (const Blended& b : blended) {
    blendedDraws.push_back({b.key, instances.size(), 1});
    instances.push_back(b.instance);
  }

  gl::BindBuffer(GL_ARRAY_BUFFER, instanceVbo);
  const size_t bytes = instances.size() * sizeof(Instance);
  if (bytes > 0) {
    // A fresh store each frame, so the driver need not wait for the last frame's draws.
    if (bytes > instanceBytes) instanceBytes = std::max(bytes, instanceBytes * 2);
    gl::BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instanceBytes), nullptr, GL_STREAM_DRAW);
    gl::BufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), instances.data());
  }

  auto& u = frameUniforms;
  u.viewProj = vp;
  u.eye = eye;
  u.ambient = {rs.ambientColor.r, rs.ambientColor.g, rs.ambientColor.b};
  u.fogColor = {rs.fogColor.r, rs.fogColor.g, rs.fogColor.b};
  u.fog[0] = rs.fogStart, u.fog[1] = rs.fogEnd, u.fog[2] = rs.fog ? 1.0f : 0.0f, u.fog[3] = 0;
  u.sunDirection = {0, -1, 0};
  u.sunColor = {};
  u.shadowViewProj = shadowViewProj;
  if (sun) {
    u.sunDirection = sun->direction().normalized();
    u.sunColor = Vec3{sun->color.r, sun->color.g, sun->color.b} * sun->intensity;
  }
  currentVariant = kVariants;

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
  if (shadowMapOn) {
    // Cleared even with no caster in it, so that last frame's shadows do not linger.
    drawShadowMap(stats);
    gl::ActiveTexture(GL_TEXTURE1);
    gl::BindTexture(GL_TEXTURE_2D, shadowTexture);
  }
  gl::ActiveTexture(GL_TEXTURE0);
  gl::BindSampler(0, sampler);

  auto count = [&](const Draw& d) {
    ++stats.worldDrawCalls;
    stats.triangles += d.key.gpu->indexCount / 3 * d.instances;
  };
  for (const Draw& d : opaqueDraws) {
    drawBatch(d);
    count(d);
  }

  // The sky goes in after the opaque meshes, only where they left the far plane showing:
  // shading it under the ground would cost a software rasteriser dearly.
  if (cam.clearSky) {
    drawSky(cam, rs);
    ++stats.worldDrawCalls;
    ++stats.triangles;
  }

  gl::Enable(GL_BLEND);
  gl::BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  gl::DepthMask(GL_FALSE);
  if (!blobs.empty()) {
    if (const GpuMesh* g = meshes.get(blobQuad)) {
      blobProgram.use();
      gl::UniformMatrix4fv(bu.viewProj, 1, GL_FALSE, vp.m);
      gl::Uniform3f(bu.cameraPos, eye.x, eye.y, eye.z);
      gl::Uniform4f(bu.fog, rs.fogStart, rs.fogEnd, rs.fog ? 1.0f : 0.0f, 0);
      gl::Disable(GL_CULL_FACE);
      cullingOn = false;
      // Drawn over the ground they lie on, never fighting it for depth.
      gl::Enable(GL_POLYGON_OFFSET_FILL);
      gl::PolygonOffset(-1, -2);
      gl::BindBuffer(GL_ARRAY_BUFFER, instanceVbo);
      gl::BindVertexArray(g->vao);
      pointInstances(firstBlob);
      const auto n = static_cast<int>(blobs.size());
      gl::DrawElementsInstanced(GL_TRIANGLES, g->indexCount, GL_UNSIGNED_INT, nullptr, n);
      gl::Disable(GL_POLYGON_OFFSET_FILL);
      gl::PolygonOffset(-1, -4);
      offsetOn = false;
      ++stats.worldDrawCalls;
      stats.triangles += g->indexCount / 3 * n;
      stats.shadows = n;
    }
  }
  if (!blendedDraws.empty()) {
    currentVariant = kVariants;
    gl::BindBuffer(GL_ARRAY_BUFFER, instanceVbo);
    for (const Draw& d : blendedDraws) {
      drawBatch(d);
      count(d);
    }
  }
  gl::DepthMask(GL_TRUE);
  gl::Disable(GL_BLEND);
  gl::BindVertexArray(0);
  gl::BindSampler(0, 0);
  if (shadowMapOn) {
    gl::ActiveTexture(GL_TEXTURE1);
    gl::BindTexture(GL_TEXTURE_2D, 0);
    gl::ActiveTexture(GL_TEXTURE0);
  }
  gl::FrontFace(GL_CW);
  gl::Disable(GL_POLYGON_OFFSET_FILL);
  offsetOn = false;
}

void Renderer::Impl::addDebugBoxes(Engine& engine, Vec3 eye, Stats& stats) {
  const DebugDraw* debug = debugDraw(engine);
  if (!debug || !debug->enabled() || debug->boxes().empty()) return;
  const GpuMesh* cube = meshes.get(sharedPrimitive(PrimitiveType::Box));
  if (!cube) return;
  for (const DebugDraw::Box& b : debug->boxes()) {
    Material m;
    m.color = b.color;
    m.transparent = true;
    m.unlit = true;
    m.doubleSided = true;
    const Mat4 model = b.localToWorld * Mat4::translate(b.center) * Mat4::scale(b.size);
    float nm[9];
    const bool mirror = normalMatrix(model, nm);
    blended.push_back(
        {(model.transformPoint({}) - eye).sqrMagnitude(), keyFor(m, *cube, mirror), makeInstance(model, nm, m)});
    ++stats.objectsDrawn;
  }
}

// ---- the system --------------------------------------------------------------------------------

Renderer::Renderer(Engine& engine) : engine_(engine), impl_(std::make_unique<Impl>(engine)) {}

Renderer::~Renderer() {
  shutdown();
  impl_->batches.forget();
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
  // A new scene is merged anew at its first frame, once its objects are created and started.
  engine.onSceneLoaded([stale = std::weak_ptr<bool>(r->impl_->batchesStale)](Scene&) {
    if (auto flag = stale.lock()) *flag = true;
  });
  return r;
}

void Renderer::shutdown() {
  engine_.gui().setPainter(nullptr);
  impl_->release();
}

void Renderer::setOptions(const Options& o) {
  options_ = o;
  *impl_->batchesStale = true;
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
    // Shadows are also the player's to switch off.
    Options drawn = options_;
    drawn.shadows = drawn.shadows && engine_.device().graphics().shadows;
    impl_->drawWorld(engine_, *cam, drawn, stats_);
    if (scaled) impl_->scaled.end(w, h);
  } else {
    gl::ClearColor(0, 0, 0, 1);
    gl::Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }
  if (auto* ui = engine_.system<UiSystem>()) {
    impl_->painter.addDrawList(ui->drawList(), impl_->ui);
    stats_.uiQuads += static_cast<int>(impl_->ui.quadCount());
    stats_.triangles += static_cast<int>(impl_->ui.quadCount()) * 2;
    impl_->ui.draw(w, h, impl_->textures);
    stats_.uiDrawCalls += impl_->ui.drawCallsLastFlush();
  }
  if (++impl_->frames % kSweepEveryFrames == 0) impl_->meshes.sweep();
}

void Renderer::frameEnd() {
  if (!impl_->alive || !impl_->painter.hasGui()) {
    impl_->painter.clearGui();
    published_ = stats_;
    return;
  }
  const int w = engine_.device().screenWidth(), h = engine_.device().screenHeight();
  impl_->painter.addGui(impl_->ui, static_cast<float>(h));
  stats_.uiQuads += static_cast<int>(impl_->ui.quadCount());
  stats_.triangles += static_cast<int>(impl_->ui.quadCount()) * 2;
  impl_->ui.draw(w, h, impl_->textures);
  stats_.uiDrawCalls += impl_->ui.drawCallsLastFlush();
  impl_->painter.clearGui();
  published_ = stats_;
}

void Renderer::track(MeshRenderer& r) {
  if (!impl_->batches.rejoin(r)) impl_->renderers.add(r);
}
void Renderer::untrack(MeshRenderer& r) {
  if (!impl_->batches.leave(r)) impl_->renderers.remove(r);
}
void Renderer::track(Light& l) { impl_->lights.add(l); }
void Renderer::untrack(Light& l) { impl_->lights.remove(l); }
void Renderer::track(RenderSettings& s) { impl_->settings.add(s); }
void Renderer::untrack(RenderSettings& s) { impl_->settings.remove(s); }

}  // namespace engine

/*
 * Keeps GPU copies of textures and meshes, keyed by the CPU object's address, and uploads again
 * only when the version differs from the one last sent. An address can be reused, so each cache
 * has a second check: textures carry their GL handle themselves, meshes are watched through a weak
 * pointer. Mesh copies can be swept once their owner is gone, while texture copies stay until
 * release.
 */
#include "engine/render/gpu_cache.h"

#include "engine/core/log.h"
#include "engine/render/gl_api.h"
#include "engine/render/mesh.h"
#include "engine/render/texture.h"

namespace engine {

namespace {

// Compares control blocks instead of addresses, which still works once the weak pointer has
// expired.
bool sameOwner(const std::weak_ptr<const Mesh>& w, const std::shared_ptr<const Mesh>& s) {
  return !w.owner_before(s) && !s.owner_before(w);
}

}  // namespace

// ---- textures ----------------------------------------------------------------------------------

GpuTextures::~GpuTextures() { release(); }

// An upload leaves the texture bound on the active unit, but the early return binds nothing, so
// callers must bind the result themselves.
unsigned GpuTextures::handle(const Texture* t, bool mipmaps) {
  if (!t || t->empty()) return 0;
  // Four bytes a pixel: 2 by 2 needs 16. With fewer, TexImage2D would read past the end of the
  // array.
  const size_t need = static_cast<size_t>(t->width()) * static_cast<size_t>(t->height()) * 4;
  if (t->pixels().size() < need) return 0;
  // The texture's GPU fields belong to the renderer; textures are never made const objects.
  auto& tex = const_cast<Texture&>(*t);
  auto [it, added] = entries_.try_emplace(t);
  Entry& e = it->second;
  // The entry and the texture must agree on the handle; a different texture at a known address
  // fails this and is uploaded afresh.
  const bool known = !added && tex.gpuHandle != 0 && e.handle == tex.gpuHandle;
  if (known && tex.gpuVersion == t->version() && (!mipmaps || e.mipmapped)) return tex.gpuHandle;

  const bool wasMipmapped = known && e.mipmapped;
  // Only a new address gets a new GL name; otherwise the existing one has its image replaced.
  if (added) gl::GenTextures(1, &e.handle);
  const GLuint h = e.handle;
  const bool reupload = !known || tex.gpuVersion != t->version();
  gl::BindTexture(GL_TEXTURE_2D, h);
  if (reupload) {
    gl::PixelStorei(GL_UNPACK_ALIGNMENT, 4);
    gl::TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t->width(), t->height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                   t->pixels().data());
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
  }
  // Level 0 alone keeps the texture complete for any sampler until mipmaps are asked for.
  if (mipmaps || (wasMipmapped && reupload)) {
    // The level limit must rise before GenerateMipmap, which fills no level beyond it. A changed
    // texture that had mipmaps comes here even when this caller wants none, since its smaller
    // levels would still show the old image.
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 1000);
    gl::GenerateMipmap(GL_TEXTURE_2D);
    e.mipmapped = true;
  } else if (reupload) {
    e.mipmapped = false;
  }
  tex.gpuHandle = h;
  tex.gpuVersion = t->version();
  return h;
}

void GpuTextures::release() {
  if (gl::DeleteTextures)
    for (auto& [owner, e] : entries_) gl::DeleteTextures(1, &e.handle);
  // Textures still hold their old handles after this, but the next lookup adds a new entry, which
  // forces a new name and upload.
  entries_.clear();
}

// ---- meshes ------------------------------------------------------------------------------------

GpuMeshes::~GpuMeshes() { release(); }

// The pointer leads into the map's entry. It survives later insertions, but not a sweep or release
// that removes the entry.
const GpuMesh* GpuMeshes::get(const std::shared_ptr<const Mesh>& mesh) {
  if (!mesh) return nullptr;
  auto [it, fresh] = entries_.try_emplace(mesh.get());
  Entry& e = it->second;
  if (!fresh && !sameOwner(e.owner, mesh)) {
    // A new mesh at a freed mesh's address.
    free(e);
    // Version 0 differs from a mesh's starting version of 1, so the upload below is sure to run.
    e = Entry{};
  }
  if (fresh || e.owner.expired()) e.owner = mesh;
  if (e.version != mesh->version()) upload(*mesh, e);
  return e.drawable ? &e.gpu : nullptr;
}

void GpuMeshes::upload(const Mesh& mesh, Entry& e) {
  // Recorded before the checks, so a mesh that cannot be drawn is not examined again until it
  // changes.
  e.version = mesh.version();
  e.drawable = false;
  if (mesh.triangles().empty() || mesh.vertices().empty()) return;
  if (std::string why = mesh.problem(); !why.empty()) {
    if (!e.reported) log_.error("Mesh \"" + mesh.name + "\" cannot be drawn: " + why);
    e.reported = true;
    return;
  }
  const size_t n = mesh.vertices().size();
  GpuMesh& g = e.gpu;
  // An optional array of any other length is treated as absent.
  g.hasNormals = mesh.normals().size() == n;
  g.hasColors = mesh.colors().size() == n;
  g.hasUv = mesh.uv().size() == n;
  const size_t posBytes = n * sizeof(Vec3);
  const size_t normalBytes = g.hasNormals ? n * sizeof(Vec3) : 0;
  const size_t colorBytes = g.hasColors ? n * sizeof(Color) : 0;
  const size_t uvBytes = g.hasUv ? n * sizeof(Vec2) : 0;
  if (!g.vao) {
    gl::GenVertexArrays(1, &g.vao);
    gl::GenBuffers(1, &g.vbo);
    gl::GenBuffers(1, &g.ebo);
  }
  // Meshes rebuilt over and over tell the driver so.
  const GLenum usage = ++e.uploads > 1 ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW;
  gl::BindVertexArray(g.vao);
  gl::BindBuffer(GL_ARRAY_BUFFER, g.vbo);
  // Allocates one buffer for all arrays, laid end to end: with 4 vertices and 12-byte positions,
  // the next array present starts at byte 48.
  gl::BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(posBytes + normalBytes + colorBytes + uvBytes), nullptr,
                 usage);
  size_t offset = 0;
  auto block = [&](GLuint attr, GLint comps, size_t bytes, const void* data) {
    if (bytes == 0) {
      // An earlier upload may have enabled this attribute in the same vertex array, where it would
      // now point at stale offsets.
      gl::DisableVertexAttribArray(attr);
      return;
    }
    gl::BufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(offset), static_cast<GLsizeiptr>(bytes), data);
    gl::EnableVertexAttribArray(attr);
    // Stride 0 means tightly packed, so the element types must be plain floats without padding.
    gl::VertexAttribPointer(attr, comps, GL_FLOAT, GL_FALSE, 0, reinterpret_cast<const void*>(offset));
    offset += bytes;
  };
  block(kPositionAttribute, 3, posBytes, mesh.vertices().data());
  block(kNormalAttribute, 3, normalBytes, mesh.normals().data());
  block(kColorAttribute, 4, colorBytes, mesh.colors().data());
  block(kUvAttribute, 2, uvBytes, mesh.uv().data());
  // The renderer points these at its instance buffer for each draw.
  for (GLuint a = kModelAttribute; a < kInstanceAttributeEnd; ++a) {
    gl::EnableVertexAttribArray(a);
    // Advances once per instance instead of once per vertex.
    gl::VertexAttribDivisor(a, 1);
  }
  // The vertex array remembers this binding, so it must be made while the array is bound.
  gl::BindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ebo);
  gl::BufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh.triangles().size() * sizeof(uint32_t)),
                 mesh.triangles().data(), usage);
  gl::BindVertexArray(0);
  g.indexCount = static_cast<int>(mesh.triangles().size());
  e.drawable = true;
}

void GpuMeshes::free(Entry& e) {
  if (e.gpu.vao && gl::DeleteVertexArrays) {
    gl::DeleteVertexArrays(1, &e.gpu.vao);
    gl::DeleteBuffers(1, &e.gpu.vbo);
    gl::DeleteBuffers(1, &e.gpu.ebo);
  }
  // Zeroed names make a later upload generate new objects and a second free do nothing.
  e.gpu = {};
}

void GpuMeshes::sweep() {
  for (auto it = entries_.begin(); it != entries_.end();) {
    // The key may dangle by now, so only the weak pointer is consulted.
    if (it->second.owner.expired()) {
      free(it->second);
      it = entries_.erase(it);
    } else {
      ++it;
    }
  }
}

void GpuMeshes::release() {
  for (auto& [m, e] : entries_) {
    free(e);
    (void)m;
  }
  entries_.clear();
}

}  // namespace engine

#pragma once
// Copies of textures and meshes in the GPU's memory, made on first use and refreshed when the
// CPU side's version moves. Needs the renderer's OpenGL context to be current.

#include <cstdint>
#include <memory>
#include <unordered_map>

namespace engine {

class Log;
class Mesh;
class Texture;

class GpuTextures {
 public:
  GpuTextures() = default;
  ~GpuTextures();
  GpuTextures(const GpuTextures&) = delete;
  GpuTextures& operator=(const GpuTextures&) = delete;

  // The GL texture showing `t` (uploaded now if it is new or changed), or 0 for no texture, an
  // empty one or one whose pixels do not fit its size. With `mipmaps` the texture gets them,
  // as surfaces seen at a slant need.
  unsigned handle(const Texture* t, bool mipmaps);
  void release();
  size_t count() const { return entries_.size(); }

 private:
  struct Entry {
    unsigned handle = 0;
    bool mipmapped = false;
  };
  // By the texture's address; a texture made later at the address of one that is gone takes
  // over its GL texture.
  std::unordered_map<const Texture*, Entry> entries_;
};

// Vertex attribute locations of the cache's vertex arrays and the renderer's programs: the mesh's
// own arrays, then what each drawn copy (instance) of it carries, read from the renderer's
// instance buffer (a matrix takes one location per column).
enum MeshAttribute : unsigned {
  kPositionAttribute = 0,
  kNormalAttribute = 1,
  kColorAttribute = 2,
  kUvAttribute = 3,
  kModelAttribute = 4,
  kNormalMatrixAttribute = 8,
  kTintAttribute = 11,
  kTilingAttribute = 12,
  kEmissionAttribute = 13,
  kInstanceAttributeEnd = 14,
};

struct GpuMesh {
  unsigned vao = 0;
  unsigned vbo = 0;
  unsigned ebo = 0;
  int indexCount = 0;
  bool hasNormals = false;
  bool hasColors = false;
  bool hasUv = false;
};

class GpuMeshes {
 public:
  explicit GpuMeshes(Log& log) : log_(log) {}
  ~GpuMeshes();
  GpuMeshes(const GpuMeshes&) = delete;
  GpuMeshes& operator=(const GpuMeshes&) = delete;

  // The uploaded mesh, or null for one with no triangles or one that cannot be drawn (named
  // once in an error line).
  const GpuMesh* get(const std::shared_ptr<const Mesh>& mesh);
  // Frees the copies of meshes that no longer exist.
  void sweep();
  void release();
  size_t count() const { return entries_.size(); }

 private:
  struct Entry {
    std::weak_ptr<const Mesh> owner;
    GpuMesh gpu;
    uint64_t version = 0;
    int uploads = 0;
    bool drawable = false;
    bool reported = false;
  };
  void upload(const Mesh& mesh, Entry& e);
  void free(Entry& e);

  Log& log_;
  std::unordered_map<const Mesh*, Entry> entries_;
};

}  // namespace engine

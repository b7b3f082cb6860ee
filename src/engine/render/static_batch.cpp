/*
 * Merges static renderers into shared meshes, cell by cell, and keeps those meshes in step with
 * later changes. build() sorts the candidates into cells and gives each one a slot (generation,
 * cell, member) by which leave() and rejoin() find it again. Those two only mark the cell dirty;
 * refresh() then evicts changed members and rebuilds dirty cells, so it has to run before the
 * merged picture is right again. cells_ and state_ run in parallel: the same index is the drawable
 * cell and its bookkeeping.
 */
#include "engine/render/static_batch.h"

#include <cmath>
#include <map>
#include <utility>

#include "engine/core/engine.h"
#include "engine/render/frustum.h"
#include "engine/render/mesh_renderer.h"

namespace engine {

namespace {

// Renderers that look alike once their colours are in the vertices.
bool sameLook(const Material& a, const Material& b) {
  // Colour, texture tiling and vertex colours are left out because append() bakes them into the
  // vertices. Transparent and decal materials never get this far: mergeable() turns them away.
  return a.texture == b.texture && a.unlit == b.unlit && a.doubleSided == b.doubleSided && a.emission == b.emission;
}

// Unlike sameLook(), this also compares what was baked into the vertices, since a change there
// makes the merged mesh out of date. The transparent and decal flags count because either one
// rules merging out.
bool sameMaterial(const Material& a, const Material& b) {
  return a.color == b.color && a.texture == b.texture && a.textureScale == b.textureScale &&
         a.textureOffset == b.textureOffset && a.vertexColors == b.vertexColors && a.transparent == b.transparent &&
         a.unlit == b.unlit && a.doubleSided == b.doubleSided && a.emission == b.emission && a.decal == b.decal;
}

// The cofactors of the model's 3 x 3 part, which carry normals as the renderer's shader does, with
// the sign that keeps them pointing out of a mirrored mesh; and whether the model mirrors.
bool normalCarrier(const Mat4& m, float out[3][3]) {
  auto a = [&](int r, int c) { return m.m[static_cast<size_t>(c) * 4 + static_cast<size_t>(r)]; };
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) {
      // Taking the next two rows and columns in a cycle gives each cofactor its sign without a
      // separate plus and minus pattern.
      const int r1 = (r + 1) % 3, r2 = (r + 2) % 3, c1 = (c + 1) % 3, c2 = (c + 2) % 3;
      out[r][c] = a(r1, c1) * a(r2, c2) - a(r1, c2) * a(r2, c1);
    }
  // The determinant is expanded along the first row from the cofactors just found. For a scale of
  // (-1, 1, 1) the cofactors are (1, -1, -1) on the diagonal and the determinant is -1; negated
  // they become (-1, 1, 1), which turns a normal along x round and leaves the others. Lengths are
  // not brought back to 1: a uniform scale of 2 gives normals 4 times as long.
  const float det = a(0, 0) * out[0][0] + a(0, 1) * out[0][1] + a(0, 2) * out[0][2];
  if (det < 0)
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) out[r][c] = -out[r][c];
  return det < 0;
}

// The vertex lists grow together, one entry in each for every vertex, and triangles index into
// them.
struct Merging {
  std::vector<Vec3> vertices, normals;
  std::vector<Color> colors;
  std::vector<Vec2> uv;
  std::vector<uint32_t> triangles;
};

// Adds one renderer's mesh to a group in world space, with its colour and texture tiling worked
// into the vertices. Normals, colours and texture coordinates count only when there is one for
// each vertex; otherwise a default stands in, so the lists stay equally long.
void append(Merging& out, const Mesh& mesh, const Mat4& model, const Material& m) {
  float n[3][3];
  const bool mirrored = normalCarrier(model, n);
  const size_t count = mesh.vertices().size();
  const bool hasNormals = mesh.normals().size() == count;
  const bool hasColors = m.vertexColors && mesh.colors().size() == count;
  const bool hasUv = mesh.uv().size() == count;
  // Taken before any vertex is added: if the group already holds 24 vertices, index 0 of this mesh
  // becomes 24.
  const auto base = static_cast<uint32_t>(out.vertices.size());
  for (size_t i = 0; i < count; ++i) {
    out.vertices.push_back(model.transformPoint(mesh.vertices()[i]));
    // A mesh without normals is drawn with (0, 1, 0) for each vertex.
    const Vec3 v = hasNormals ? mesh.normals()[i] : Vec3{0, 1, 0};
    out.normals.push_back({n[0][0] * v.x + n[0][1] * v.y + n[0][2] * v.z, n[1][0] * v.x + n[1][1] * v.y + n[1][2] * v.z,
                           n[2][0] * v.x + n[2][1] * v.y + n[2][2] * v.z});
    Color c = m.color;
    if (hasColors) {
      const Color& vc = mesh.colors()[i];
      c = {c.r * vc.r, c.g * vc.g, c.b * vc.b, c.a * vc.a};
    }
    out.colors.push_back(c);
    const Vec2 t = hasUv ? mesh.uv()[i] : Vec2{0, 0};
    out.uv.push_back({t.x * m.textureScale.x + m.textureOffset.x, t.y * m.textureScale.y + m.textureOffset.y});
  }
  const auto& tris = mesh.triangles();
  for (size_t i = 0; i + 2 < tris.size(); i += 3) {
    // A mirrored mesh turns its triangles round; merged, they keep facing the way they did.
    out.triangles.push_back(base + tris[i]);
    out.triangles.push_back(base + tris[mirrored ? i + 2 : i + 1]);
    out.triangles.push_back(base + tris[mirrored ? i + 1 : i + 2]);
  }
}

}  // namespace

StaticBatches::~StaticBatches() { forget(); }

bool StaticBatches::mergeable(MeshRenderer& r) {
  Object& o = r.object();
  if (!r.isActiveAndEnabled() || !o.isStatic()) return false;
  const auto& mesh = r.sharedMesh();
  if (!mesh || mesh->triangles().empty() || mesh->vertices().empty() || !mesh->problem().empty()) return false;
  // Decals (skid marks, paint) are laid down and faded by what drives over them.
  if (r.material().transparent || r.material().decal) return false;
  // The walk starts at the object itself, so its own components must be passive as well as those
  // of its ancestors.
  for (const Object* a = &o; a; a = a->parent())
    for (const auto& c : a->components())
      if (!c->type().passive) return false;
  return true;
}

// Records the state that the merged vertices are made from, for unchanged() to compare with later.
// The material is copied, so edits to the renderer's own show up as a difference.
void StaticBatches::snapshot(Member& m) const {
  MeshRenderer& r = *m.renderer;
  m.mesh = r.sharedMesh();
  m.meshVersion = m.mesh ? m.mesh->version() : 0;
  m.transformVersion = r.transform().version();
  m.material = r.material();
}

bool StaticBatches::unchanged(const Member& m) const {
  MeshRenderer& r = *m.renderer;
  const auto& mesh = r.sharedMesh();
  // The mesh pointers are compared first: a member's recorded mesh is not null, so a renderer that
  // has lost its mesh fails there and version() is not called on null.
  return mesh == m.mesh && mesh->version() == m.meshVersion && r.transform().version() == m.transformVersion &&
         sameMaterial(r.material(), m.material) && r.object().isStatic();
}

// The member is emptied but stays in its list, because the slots of the others hold their
// positions in it.
void StaticBatches::release(Member& m) {
  if (m.renderer) m.renderer->batchSlotInternal = {};
  m.renderer = nullptr;
  m.mesh.reset();
}

void StaticBatches::build(const std::vector<MeshRenderer*>& candidates, std::vector<MeshRenderer*>& taken,
                          std::vector<MeshRenderer*>& released) {
  // Members that are switched off are passed over, as their renderers may be gone; the new
  // generation makes their slots stale instead.
  for (CellState& s : state_)
    for (Member& m : s.members)
      if (m.renderer && m.present) {
        released.push_back(m.renderer);
        release(m);
      }
  cells_.clear();
  state_.clear();
  ++generation_;

  // Cells by the ground position of each renderer's centre; a renderer wider than a cell (the
  // ground, long roads, hills) goes with the other wide ones, which are seen from almost anywhere.
  std::map<std::pair<int64_t, int64_t>, size_t> byPlace;
  constexpr int64_t kWide = INT64_MIN;
  for (MeshRenderer* r : candidates) {
    if (!mergeable(*r)) continue;
    const Bounds b = worldBounds(r->sharedMesh()->bounds(), r->transform().localToWorldMatrix());
    std::pair<int64_t, int64_t> place{kWide, 0};
    // Extents are half sizes: with cells of 100, an extent of 60 means 120 across, which is too
    // wide. floor() keeps cells even across zero, so a centre at -30 falls in cell -1 and one at
    // 30 in cell 0.
    if (std::max(b.extents.x, b.extents.z) * 2 <= cellSize_)
      place = {static_cast<int64_t>(std::floor(b.center.x / cellSize_)),
               static_cast<int64_t>(std::floor(b.center.z / cellSize_))};
    // A place seen for the first time gets the index of the cell about to be added; later
    // renderers there find the same index.
    auto [it, added] = byPlace.try_emplace(place, cells_.size());
    if (added) {
      cells_.emplace_back();
      state_.emplace_back();
    }
    const size_t cell = it->second;
    Member m;
    m.renderer = r;
    snapshot(m);
    r->batchSlotInternal = {generation_, static_cast<int>(cell), static_cast<int>(state_[cell].members.size()), true};
    state_[cell].members.push_back(std::move(m));
    taken.push_back(r);
  }
  for (size_t i = 0; i < cells_.size(); ++i) rebuild(i);
}

// Keeps the member and its slot so that rejoin() can find them. A slot from an earlier build has
// another generation and is refused. A merged renderer must leave before it is destroyed, because
// refresh() and forget() follow the pointers of present members.
bool StaticBatches::leave(MeshRenderer& r) {
  auto& slot = r.batchSlotInternal;
  if (slot.generation != generation_ || !slot.merged || static_cast<size_t>(slot.cell) >= state_.size()) return false;
  CellState& s = state_[static_cast<size_t>(slot.cell)];
  s.members[static_cast<size_t>(slot.member)].present = false;
  s.dirty = true;
  slot.merged = false;
  return true;
}

bool StaticBatches::rejoin(MeshRenderer& r) {
  auto& slot = r.batchSlotInternal;
  if (generation_ == 0 || slot.generation != generation_ || slot.merged ||
      static_cast<size_t>(slot.cell) >= state_.size())
    return false;
  CellState& s = state_[static_cast<size_t>(slot.cell)];
  Member& m = s.members[static_cast<size_t>(slot.member)];
  if (m.renderer != &r) return false;
  m.present = true;
  slot.merged = true;
  s.dirty = true;
  // Whatever changed while it was off shows at the next check.
  return true;
}

// Evicts before it rebuilds, so a renderer that changed while switched off and then rejoined is
// dropped in the same pass. Members that are still off are not looked at.
void StaticBatches::refresh(std::vector<MeshRenderer*>& evicted) {
  for (size_t c = 0; c < state_.size(); ++c) {
    CellState& s = state_[c];
    for (Member& m : s.members) {
      if (!m.renderer || !m.present || unchanged(m)) continue;
      evicted.push_back(m.renderer);
      release(m);
      s.dirty = true;
    }
    if (s.dirty) rebuild(c);
  }
}

// Makes the cell's meshes anew from the members present, reading their current transforms. With
// nobody present the groups are empty and the bounds keep their old value, so bounds mean
// something only when objects is above 0.
void StaticBatches::rebuild(size_t cell) {
  CellState& s = state_[cell];
  Cell& out = cells_[cell];
  s.dirty = false;
  out.groups.clear();
  out.objects = 0;
  std::vector<Merging> merging;
  bool first = true;
  for (Member& m : s.members) {
    if (!m.renderer || !m.present) continue;
    const Mat4 model = m.renderer->transform().localToWorldMatrix();
    const Bounds b = worldBounds(m.mesh->bounds(), model);
    out.bounds = first ? b : enclose(out.bounds, b);
    first = false;
    // groups and merging share their indices: a look not found yet adds an entry to both.
    size_t g = 0;
    while (g < out.groups.size() && !sameLook(out.groups[g].material, m.material)) ++g;
    if (g == out.groups.size()) {
      Group group;
      // Tiling and colour keep their defaults here; copying them from the member would apply them
      // a second time.
      group.material.texture = m.material.texture;
      group.material.unlit = m.material.unlit;
      group.material.doubleSided = m.material.doubleSided;
      group.material.emission = m.material.emission;
      group.material.vertexColors = true;
      out.groups.push_back(std::move(group));
      merging.emplace_back();
    }
    append(merging[g], *m.mesh, model, m.material);
    ++out.objects;
  }
  for (size_t g = 0; g < out.groups.size(); ++g) {
    auto mesh = std::make_shared<Mesh>();
    mesh->name = "static batch";
    mesh->setVertices(std::move(merging[g].vertices));
    mesh->setNormals(std::move(merging[g].normals));
    mesh->setColors(std::move(merging[g].colors));
    mesh->setUv(std::move(merging[g].uv));
    mesh->setTriangles(std::move(merging[g].triangles));
    out.groups[g].mesh = std::move(mesh);
  }
}

// Clears the slots of present members only, and is also what the destructor runs.
void StaticBatches::forget() {
  for (CellState& s : state_)
    for (Member& m : s.members)
      if (m.renderer && m.present) release(m);
  cells_.clear();
  state_.clear();
  // Renderers switched off meanwhile still name these batches; they must not find them.
  ++generation_;
}

int StaticBatches::mergedObjects() const {
  int n = 0;
  for (const Cell& c : cells_) n += c.objects;
  return n;
}

}  // namespace engine

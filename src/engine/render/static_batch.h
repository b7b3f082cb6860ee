#pragma once
// Static batching: the renderers that the scene file marks static, and that nothing is set to
// move, switch or restyle, are merged into a few large meshes per cell of a grid on the ground,
// one per look (texture, lighting, sides, emission). Each renderer's colour, texture tiling and
// transform are baked into the merged vertices, so renderers of different colours share a mesh
// and the picture stays the same. A cell is culled as a whole.
//
// What may be merged: an enabled renderer with a drawable mesh and an opaque material that is no
// decal, on a static object (Object::isStatic) whose components, and whose ancestors' components,
// are all passive (TypeInfo::passive): anything under a rigid body, an animation controller or any
// game component stays out. Merging runs when the renderer first draws a scene, after the scene's creation and
// its first starts, so switches made then are already in the picture.
//
// What changes later is still shown as it is: a merged renderer that is switched off leaves its
// cell's meshes (which are rebuilt) and comes back when switched on again; one whose transform,
// mesh, material or static flag changes leaves its batch for good and is drawn on its own.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/render/material.h"
#include "engine/render/mesh.h"

namespace engine {

class MeshRenderer;

class StaticBatches {
 public:
  static constexpr float kDefaultCellSize = 100;

  struct Group {
    Material material;  // white, with vertex colours: the renderers' colours are in the vertices
    std::shared_ptr<Mesh> mesh;
  };
  struct Cell {
    Bounds bounds;
    std::vector<Group> groups;
    int objects = 0;  // renderers merged into the groups
  };

  explicit StaticBatches(float cellSize = kDefaultCellSize) : cellSize_(cellSize) {}
  ~StaticBatches();
  StaticBatches(const StaticBatches&) = delete;
  StaticBatches& operator=(const StaticBatches&) = delete;

  static bool mergeable(MeshRenderer& r);

  // Gives the renderers merged so far back (appended to `released`) and merges those of
  // `candidates` that may be merged, appending them to `taken`.
  void build(const std::vector<MeshRenderer*>& candidates, std::vector<MeshRenderer*>& taken,
             std::vector<MeshRenderer*>& released);
  // A merged renderer is switched off: true when it was merged (its cell is rebuilt).
  bool leave(MeshRenderer& r);
  // A renderer is switched on: true when it goes back into the cell it was merged into.
  bool rejoin(MeshRenderer& r);
  // Checks every merged renderer for changes, appends those that leave for good to `evicted`,
  // and rebuilds the cells that changed.
  void refresh(std::vector<MeshRenderer*>& evicted);
  // Lets go of every renderer without touching the ones that were switched off (they may be gone).
  void forget();

  const std::vector<Cell>& cells() const { return cells_; }
  int mergedObjects() const;

 private:
  struct Member {
    MeshRenderer* renderer = nullptr;  // null once it left for good
    bool present = true;               // false while switched off
    std::shared_ptr<const Mesh> mesh;
    uint64_t meshVersion = 0;
    uint64_t transformVersion = 0;
    Material material;
  };
  struct CellState {
    std::vector<Member> members;
    bool dirty = true;
  };
  void snapshot(Member& m) const;
  bool unchanged(const Member& m) const;
  void rebuild(size_t cell);
  void release(Member& m);

  float cellSize_;
  std::vector<Cell> cells_;
  std::vector<CellState> state_;
  uint64_t generation_ = 0;
};

}  // namespace engine

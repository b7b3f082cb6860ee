#include "engine/core/engine.h"

#include <algorithm>
#include <chrono>

#include "engine/core/progress_store.h"
#include "engine/core/scene_loader.h"
#include "engine/ui/gui.h"

namespace engine {

// The order of one frame (Engine::frame):
//   1. Clocks advance by the frame's time (scaled by the time scale for game time); input takes
//      the events queued since the last frame, so "pressed this frame" holds for this frame.
//   2. Systems' frame begin: on-screen UI pointer events, finished downloads, queued callbacks.
//   3. Starts: onStart of every component enabled since the last frame.
//   4. Physics steps: the accumulator takes the scaled frame time and runs whole fixed steps,
//      at most maxStepsPerFrame (the rest is dropped). Each step runs starts, every component's
//      onPhysicsStep, then the physics world's step with its trigger and collision events.
//      At time scale 0 no step runs. Afterwards interpolated bodies show their pose between the
//      last two steps for the rest of the frame.
//   5. Each frame: onFrame of every component.
//   6. Timed sequences whose waits (game time, real time, next frame, condition) are over.
//   7. Animation: every enabled animation controller applies the cross-fades asked for since its
//      last pass, advances its states by the frame's game time, takes the transitions whose
//      conditions hold and writes its pose (what a component wrote in steps 5 and 6 is replaced).
//   8. After each frame: afterFrame of every component (what it writes stands for this frame).
//   9. Render: systems draw the world, then the GUI pass calls onGui of every component, each
//      starting from the identity GUI matrix and no skin.
//  10. End of frame: sequences waiting for the end of the frame; systems' frame end.
//  11. Removals: objects destroyed during the frame (or whose delay ran out) go.
//  12. Scene load: a scene asked for during the frame replaces the active one.

// Components that take part in one moment, in the order they were enabled. Removing leaves a
// hole that the next pass closes, so a component may switch others off while the list runs.
class Engine::MomentList {
 public:
  void add(Component* c) { items_.push_back(c); }
  void remove(Component* c) {
    auto it = std::find(items_.begin(), items_.end(), c);
    if (it != items_.end()) {
      *it = nullptr;
      holes_ = true;
    }
  }
  template <class F>
  void forEach(F&& f) {
    const size_t n = items_.size();
    ++depth_;
    for (size_t i = 0; i < n; ++i)
      if (Component* c = items_[i]) f(*c);
    --depth_;
    if (depth_ == 0 && holes_) {
      std::erase(items_, nullptr);
      holes_ = false;
    }
  }
  size_t size() const { return items_.size(); }

 private:
  std::vector<Component*> items_;
  bool holes_ = false;
  int depth_ = 0;
};

Engine::Engine(Config config)
    : config_(std::move(config)),
      device_(log_),
      gui_(std::make_unique<Gui>()),
      persistent_(std::make_unique<Scene>("Persistent", -1)),
      frameList_(std::make_unique<MomentList>()),
      physicsList_(std::make_unique<MomentList>()),
      afterFrameList_(std::make_unique<MomentList>()),
      guiList_(std::make_unique<MomentList>()) {
  scheduler_.setErrorHandler([this](Component* owner, const std::string& what) {
    if (owner) reportError(*owner, what);
    else log_.error("Error in timed sequence: " + what);
  });
}

Engine::~Engine() {
  scheduler_.stopAll();
  // Tear down without lifecycle calls: the game is over.
  for (Scene* s : {active_.get(), persistent_.get()}) {
    if (!s) continue;
    for (auto& o : s->objects()) {
      o->markDestroyedInternal();
      for (auto& c : o->components()) c->markDestroyedInternal();
    }
  }
  systems_.clear();
}

Gui& Engine::gui() { return *gui_; }

ProgressStore& Engine::store() {
  if (!store_) store_ = ProgressStore::inMemory(log_);
  return *store_;
}

void Engine::setStore(std::unique_ptr<ProgressStore> store) { store_ = std::move(store); }

// ---- lifecycle ---------------------------------------------------------------------------------

void Engine::reportError(Component& c, std::string_view what) { log_.error(c.describe() + ": " + std::string(what)); }

void Engine::attachComponentInternal(Object& o, std::unique_ptr<Component> c) {
  Component* raw = c.get();
  o.attachComponent(std::move(c));
  if (o.activeInHierarchy() && (o.scene() == active_.get() || o.scene() == persistent_.get())) {
    raw->stateInternal().created = true;
    invoke(*raw, [&] { raw->onCreate(); });
    if (raw->enabled() && o.activeInHierarchy() && !raw->stateInternal().enabledLive) enableComponentInternal(*raw);
  }
}

void Engine::enableComponentInternal(Component& c) {
  auto& st = c.stateInternal();
  if (st.enabledLive) return;
  st.enabledLive = true;
  const uint32_t m = c.type().moments;
  if (m & kMomentFrame) frameList_->add(&c);
  if (m & kMomentPhysicsStep) physicsList_->add(&c);
  if (m & kMomentAfterFrame) afterFrameList_->add(&c);
  if (m & kMomentGui) guiList_->add(&c);
  if (!st.started) {
    if (m & kMomentStart) pendingStarts_.push_back(&c);
    else st.started = true;
  }
  invoke(c, [&] { c.onEnable(); });
}

void Engine::disableComponentInternal(Component& c) {
  auto& st = c.stateInternal();
  if (!st.enabledLive) return;
  st.enabledLive = false;
  frameList_->remove(&c);
  physicsList_->remove(&c);
  afterFrameList_->remove(&c);
  guiList_->remove(&c);
  std::erase(pendingStarts_, &c);
  invoke(c, [&] { c.onDisable(); });
}

// The tree walks below keep their own stack of objects rather than recursing, so that the depth
// of a tree never costs stack. Each visits the objects in the order a recursive walk would, and
// lists an object's children at the moment that walk would have.
namespace {
struct TreeWalkFrame {
  Object* object;
  std::vector<Object*> children;
  size_t next = 0;
};
}  // namespace

void Engine::activateTreeInternal(Object& top) {
  std::vector<TreeWalkFrame> stack;
  // Creates and enables one object's components, then lists its children; an object that is off,
  // or is switched off meanwhile, keeps the walk from going below it.
  auto enter = [&](Object& o) {
    // Objects of a scene that is still being read are created when the scene becomes active.
    if (!o.activeInHierarchy() || (o.scene() != active_.get() && o.scene() != persistent_.get())) return;
    // Components may add components or switch objects off while they are created.
    std::vector<Component*> comps;
    for (auto& c : o.components()) comps.push_back(c.get());
    for (Component* c : comps) {
      if (!o.activeInHierarchy()) return;
      if (!c->lifeToken()->alive) continue;
      if (!c->stateInternal().created) {
        c->stateInternal().created = true;
        invoke(*c, [&] { c->onCreate(); });
      }
      if (c->lifeToken()->alive && c->enabled() && o.activeInHierarchy()) enableComponentInternal(*c);
    }
    stack.push_back({&o, o.children()});
  };
  enter(top);
  while (!stack.empty()) {
    TreeWalkFrame& f = stack.back();
    // An object switched off by a component below it takes its remaining children with it.
    if (f.next >= f.children.size() || !f.object->activeInHierarchy()) {
      stack.pop_back();
      continue;
    }
    Object* k = f.children[f.next++];
    if (!k->destroyed() && k->activeSelf() && k->parent() == f.object) enter(*k);
  }
}

void Engine::deactivateTreeInternal(Object& top) {
  std::vector<TreeWalkFrame> stack;
  auto enter = [&](Object& o) {
    for (auto& c : o.components()) {
      if (c->stateInternal().enabledLive) disableComponentInternal(*c);
      scheduler_.stopOwnedBy(c.get());
    }
    stack.push_back({&o, o.children()});
  };
  enter(top);
  while (!stack.empty()) {
    TreeWalkFrame& f = stack.back();
    if (f.next >= f.children.size()) {
      stack.pop_back();
      continue;
    }
    enter(*f.children[f.next++]);
  }
}

void Engine::runStarts() {
  // A start may enable further components; they start in the same pass.
  while (!pendingStarts_.empty()) {
    std::vector<Component*> batch;
    batch.swap(pendingStarts_);
    for (Component* c : batch) {
      auto& st = c->stateInternal();
      if (st.started || !st.enabledLive) continue;
      st.started = true;
      invoke(*c, [&] { c->onStart(); });
    }
  }
}

void Engine::forEachWith(uint32_t moment, const std::function<void(Component&)>& fn) {
  MomentList* list = moment == kMomentFrame         ? frameList_.get()
                     : moment == kMomentPhysicsStep ? physicsList_.get()
                     : moment == kMomentAfterFrame  ? afterFrameList_.get()
                     : moment == kMomentGui         ? guiList_.get()
                                                    : nullptr;
  if (!list) return;
  list->forEach([&](Component& c) {
    if (c.stateInternal().started) fn(c);
  });
}

// ---- frame loop --------------------------------------------------------------------------------

void Engine::runPhysicsSteps() {
  time_.setPhysicsSecondsInternal(0);
  const float step = time_.fixedStep();
  if (step <= 0 || time_.timeScale() <= 0) return;
  const auto t0 = std::chrono::steady_clock::now();
  physicsAccumulator_ += time_.frameTime();
  int steps = 0;
  // A hair of slack so that 1/60 s frames add up to a step on the frame they should.
  while (physicsAccumulator_ + 1e-7 >= step) {
    if (steps >= time_.maxStepsPerFrame()) {
      physicsAccumulator_ = 0;
      break;
    }
    physicsAccumulator_ -= step;
    ++steps;
    runStarts();
    forEachSystem([](System& s) { s.beforePhysicsStep(); });
    physicsList_->forEach([&](Component& c) {
      if (c.stateInternal().started && c.stateInternal().enabledLive) invoke(c, [&] { c.onPhysicsStep(); });
    });
    forEachSystem([step](System& s) { s.physicsStep(step); });
    time_.countPhysicsStepInternal();
  }
  forEachSystem([](System& s) { s.afterPhysicsSteps(); });
  time_.setPhysicsSecondsInternal(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
}

void Engine::frame(float realDt) {
  time_.beginFrameInternal(realDt);
  input_.beginFrameInternal(time_.frameCount());
  forEachSystem([](System& s) { s.frameBegin(); });
  runStarts();
  runPhysicsSteps();
  runStarts();
  frameList_->forEach([&](Component& c) {
    if (c.stateInternal().started && c.stateInternal().enabledLive) invoke(c, [&] { c.onFrame(); });
  });
  scheduler_.runFramePhase();
  forEachSystem([](System& s) { s.animate(); });
  afterFrameList_->forEach([&](Component& c) {
    if (c.stateInternal().started && c.stateInternal().enabledLive) invoke(c, [&] { c.afterFrame(); });
  });
  forEachSystem([](System& s) { s.render(); });
  gui_->beginPassInternal();
  guiList_->forEach([&](Component& c) {
    if (!c.stateInternal().started || !c.stateInternal().enabledLive) return;
    gui_->beginComponentInternal();
    invoke(c, [&] { c.onGui(*gui_); });
  });
  scheduler_.runEndOfFramePhase();
  forEachSystem([](System& s) { s.frameEnd(); });
  removeDestroyed();
  if (pendingScene_) {
    std::string name = *pendingScene_;
    pendingScene_.reset();
    loadSceneNow(name);
  }
  collectGraveyard();
}

// ---- scenes ------------------------------------------------------------------------------------

int Engine::buildIndexOf(std::string_view name) const {
  for (size_t i = 0; i < config_.buildList.size(); ++i)
    if (config_.buildList[i] == name) return static_cast<int>(i);
  return -1;
}

std::filesystem::path Engine::scenePath(std::string_view name) const {
  return config_.assetDir / "scenes" / (std::string(name) + ".json");
}

void Engine::loadScene(std::string name) { pendingScene_ = std::move(name); }

void Engine::loadScene(int buildIndex) {
  if (buildIndex < 0 || buildIndex >= static_cast<int>(config_.buildList.size())) {
    log_.error("Scene with build index " + std::to_string(buildIndex) + " is not in the build list");
    return;
  }
  loadScene(config_.buildList[static_cast<size_t>(buildIndex)]);
}

bool Engine::loadSceneNow(const std::string& name) {
  // Scene names become file names: keep them to plain names inside the scenes folder.
  if (name.empty() || name.find_first_of("/\\") != std::string::npos || name == "." || name == "..") {
    log_.error("Scene '" + name + "' is not a valid scene name");
    return false;
  }
  SceneLoader loader(*this);
  std::string error;
  auto scene = loader.loadScene(scenePath(name), name, buildIndexOf(name), error);
  if (!scene) {
    log_.error(error);
    return false;
  }
  finishSceneLoad(std::move(scene));
  return true;
}

void Engine::unloadActiveScene() {
  if (!active_) return;
  // Disable everything first, then destroy: no component of the old scene sees a half-gone one.
  for (Object* root : active_->roots()) deactivateTreeInternal(*root);
  for (Object* root : active_->roots()) destroyTree(*root);
  std::unique_ptr<Scene> old = std::move(active_);
  structureChangedInternal();
  // Objects of the old scene are freed with the graveyard, after this frame.
  std::vector<Object*> all;
  for (auto& o : old->objects()) all.push_back(o.get());
  for (auto& owned : old->takeObjectsInternal(all)) graveyard_.push_back(std::move(owned));
}

void Engine::finishSceneLoad(std::unique_ptr<Scene> scene) {
  unloadActiveScene();
  std::erase_if(pendingDestroy_, [](const PendingDestroy& p) { return !p.object; });
  active_ = std::move(scene);
  structureChangedInternal();
  for (Object* root : active_->roots())
    if (!root->destroyed() && root->activeSelf()) activateTreeInternal(*root);
  for (auto& cb : sceneLoaded_) cb(*active_);
}

std::vector<Scene*> Engine::loadedScenes() const {
  std::vector<Scene*> out;
  if (active_) out.push_back(active_.get());
  out.push_back(persistent_.get());
  return out;
}

// ---- objects -----------------------------------------------------------------------------------

Object* Engine::createObject(std::string name, Object* parent) {
  Scene* scene = parent ? parent->scene() : (active_ ? active_.get() : persistent_.get());
  auto obj = std::make_unique<Object>(*this, std::move(name));
  Object* raw = obj.get();
  scene->addObjectInternal(std::move(obj));
  if (parent) raw->setParent(parent, false);
  return raw;
}

Object* Engine::instantiate(Object& original, Object* parent) {
  return instantiate(original, original.transform().position(), original.transform().rotation(), parent);
}

Object* Engine::instantiate(Object& original, Vec3 position, Quat rotation, Object* parent) {
  SceneLoader loader(*this);
  Scene* scene = parent ? parent->scene() : (active_ ? active_.get() : persistent_.get());
  std::string error;
  Object* copy = loader.cloneHierarchy(original, *scene, error);
  if (!copy) {
    log_.error("Could not copy " + original.path() + ": " + error);
    return nullptr;
  }
  if (parent) copy->setParent(parent, false);
  copy->transform().setPosition(position);
  copy->transform().setRotation(rotation);
  if (copy->activeInHierarchy()) activateTreeInternal(*copy);
  return copy;
}

void Engine::destroy(Object* o, float delay) {
  if (!o || o->destroyed()) return;
  pendingDestroy_.push_back({Ref<Object>(o), time_.gameTimeExact() + delay});
}

void Engine::destroyTree(Object& top) {
  // Children before their parents.
  std::vector<TreeWalkFrame> stack{{&top, top.children()}};
  while (!stack.empty()) {
    TreeWalkFrame& f = stack.back();
    if (f.next < f.children.size()) {
      Object* k = f.children[f.next++];
      stack.push_back({k, k->children()});
      continue;
    }
    Object& o = *f.object;
    stack.pop_back();
    forEachSystem([&o](System& s) { s.objectDestroyed(o); });
    for (auto& c : o.components()) {
      scheduler_.stopOwnedBy(c.get());
      c->markDestroyedInternal();
    }
    o.markDestroyedInternal();
  }
}

void Engine::destroyImmediate(Object* o) {
  if (!o || o->destroyed()) return;
  deactivateTreeInternal(*o);
  destroyTree(*o);
  if (Object* p = o->parent()) p->removeChildInternal(o);
  // Keep the memory until the frame ends: the caller may be one of the destroyed components.
  std::vector<Object*> all;
  forEachInTree(*o, [&](Object& x) { all.push_back(&x); });
  std::vector<Scene*> scenes;
  for (Object* x : all)
    if (x->scene() && std::find(scenes.begin(), scenes.end(), x->scene()) == scenes.end()) scenes.push_back(x->scene());
  for (Scene* s : scenes)
    for (auto& owned : s->takeObjectsInternal(all)) graveyard_.push_back(std::move(owned));
}

void Engine::removeDestroyed() {
  if (pendingDestroy_.empty()) return;
  std::vector<PendingDestroy> due, later;
  for (auto& p : pendingDestroy_) {
    if (!p.object) continue;
    (p.at <= time_.gameTimeExact() + 1e-9 ? due : later).push_back(p);
  }
  pendingDestroy_ = std::move(later);
  for (auto& p : due)
    if (Object* o = p.object.get()) destroyImmediate(o);
}

void Engine::collectGraveyard() { graveyard_.clear(); }

void Engine::keepAcrossLoads(Object* o) {
  if (!o || o->destroyed()) return;
  Object* root = o->root();
  Scene* from = root->scene();
  if (!from || from == persistent_.get()) return;
  std::vector<Object*> all;
  forEachInTree(*root, [&](Object& x) { all.push_back(&x); });
  for (auto& owned : from->takeObjectsInternal(all)) persistent_->addObjectInternal(std::move(owned));
}

namespace {
bool collectActive(const Scene& s, std::vector<Object*>& out) {
  for (auto& o : s.objects())
    if (o->activeInHierarchy()) out.push_back(o.get());
  return true;
}
}  // namespace

std::vector<Object*> Engine::allActiveObjects() const { return activeObjects(); }

const std::vector<Object*>& Engine::activeObjects() const {
  if (activeObjectsVersion_ != structureVersion_) {
    activeObjects_.clear();
    if (active_) collectActive(*active_, activeObjects_);
    collectActive(*persistent_, activeObjects_);
    activeObjectsVersion_ = structureVersion_;
  }
  return activeObjects_;
}

const std::vector<void*>& Engine::componentsOfType(std::type_index type, CollectComponents collect) const {
  ComponentSearch& search = componentSearches_[type];
  if (search.version != structureVersion_) {
    search.found.clear();
    collect(activeObjects(), search.found);
    search.version = structureVersion_;
  }
  return search.found;
}

Object* Engine::find(std::string_view nameOrPath) const {
  if (nameOrPath.find('/') != std::string_view::npos) {
    for (Scene* s : loadedScenes())
      if (Object* o = s->find(nameOrPath); o && o->activeInHierarchy()) return o;
    return nullptr;
  }
  for (Object* o : activeObjects())
    if (o->name() == nameOrPath) return o;
  return nullptr;
}

std::vector<Object*> Engine::findAll(std::string_view name) const {
  std::vector<Object*> out;
  for (Object* o : activeObjects())
    if (o->name() == name) out.push_back(o);
  return out;
}

Object* Engine::findWithTag(std::string_view tag) const {
  for (Object* o : activeObjects())
    if (o->tag() == tag) return o;
  return nullptr;
}

std::vector<Object*> Engine::findAllWithTag(std::string_view tag) const {
  std::vector<Object*> out;
  for (Object* o : activeObjects())
    if (o->tag() == tag) out.push_back(o);
  return out;
}

size_t Engine::countActiveWith(const TypeInfo& type) const {
  size_t n = 0;
  for (Object* o : activeObjects()) {
    for (auto& c : o->components()) {
      if (&c->type() == &type && !c->type().name.empty()) {
        ++n;
        break;
      }
    }
  }
  return n;
}

Component* Engine::firstActiveComponent(const TypeInfo& type) const {
  for (Object* o : activeObjects())
    for (auto& c : o->components())
      if (&c->type() == &type) return c.get();
  return nullptr;
}

}  // namespace engine

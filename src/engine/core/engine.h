#pragma once
// The engine: loaded scenes and their objects, the lifecycle of components, the clocks, timed
// sequences and the frame loop, with the services components reach through it.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/random.h"
#include "engine/core/scene.h"
#include "engine/core/scheduler.h"
#include "engine/core/settings.h"
#include "engine/core/time.h"
#include "engine/core/type_registry.h"
#include "engine/device/device.h"
#include "engine/input/input.h"

namespace engine {

class Gui;
class ProgressStore;
class SceneLoader;

// A platform piece that the frame loop calls at fixed points (physics world, on-screen UI,
// renderer, audio, downloads, the ad network's executor). Each hook is optional.
class System {
 public:
  virtual ~System() = default;
  // After input, before starts: deliver pointer events, finished downloads, queued callbacks.
  virtual void frameBegin() {}
  // Before the components' physics step (once per fixed step).
  virtual void beforePhysicsStep() {}
  // After the components' physics step: simulate and report triggers and collisions.
  virtual void physicsStep(float /*dt*/) {}
  // Once a frame, after that frame's physics steps (none at time scale 0 or in a short frame).
  virtual void afterPhysicsSteps() {}
  // After the components' frame step and the timed sequences, before afterFrame: animated poses
  // are written here, so frame work is overwritten by them and after-frame work overwrites them.
  virtual void animate() {}
  // After afterFrame: draw the world (the GUI pass follows).
  virtual void render() {}
  // After the GUI pass and the end-of-frame sequences.
  virtual void frameEnd() {}
  // An object is about to be destroyed (its components are already disabled).
  virtual void objectDestroyed(Object&) {}
};

class Engine {
 public:
  struct Config {
    std::filesystem::path assetDir;
    std::vector<std::string> buildList;  // scene names by build index
  };

  explicit Engine(Config config);
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // Services.
  Log& log() { return log_; }
  Time& time() { return time_; }
  const Time& time() const { return time_; }
  Input& input() { return input_; }
  Device& device() { return device_; }
  Settings& settings() { return settings_; }
  Random& random() { return random_; }
  TypeRegistry& types() { return types_; }
  Scheduler& scheduler() { return scheduler_; }
  Gui& gui();
  ProgressStore& store();
  bool hasStore() const { return store_ != nullptr; }
  void setStore(std::unique_ptr<ProgressStore> store);
  const Config& config() const { return config_; }
  const std::filesystem::path& assetDir() const { return config_.assetDir; }

  // Platform pieces, owned by the engine and called by the frame loop in the order added.
  template <class T>
  T& addSystem(std::unique_ptr<T> sys) {
    T& ref = *sys;
    systemsByType_[typeid(T)] = sys.get();
    systems_.push_back(std::move(sys));
    return ref;
  }
  template <class T>
  T* system() const {
    auto it = systemsByType_.find(typeid(T));
    return it == systemsByType_.end() ? nullptr : static_cast<T*>(it->second);
  }

  // The single instances that the game reaches by type (the ad service, the house-ad service).
  template <class T>
  void setInstance(T* instance, std::shared_ptr<LifeToken> life) {
    instances_[typeid(T)] = {instance, std::move(life)};
  }
  template <class T>
  T* instance() const {
    auto it = instances_.find(typeid(T));
    if (it == instances_.end() || !it->second.second || !it->second.second->alive) return nullptr;
    return static_cast<T*>(it->second.first);
  }
  template <class T>
  void clearInstance() {
    instances_.erase(typeid(T));
  }

  // Global listener volume (1 full, 0 muted).
  float listenerVolume() const { return listenerVolume_; }
  void setListenerVolume(float v) { listenerVolume_ = v; }

  // Scenes.
  Scene* activeScene() const { return active_.get(); }
  Scene& persistentScene() { return *persistent_; }
  // Loads a scene by name (or build index) at the end of this frame.
  void loadScene(std::string name);
  void loadScene(int buildIndex);
  // Loads a scene at once (start-up, tests); false and an error line when the file is bad.
  bool loadSceneNow(const std::string& name);
  bool sceneLoadPending() const { return pendingScene_.has_value(); }
  int buildIndexOf(std::string_view name) const;
  std::filesystem::path scenePath(std::string_view name) const;
  std::vector<Scene*> loadedScenes() const;
  // Called after each scene load completes.
  void onSceneLoaded(std::function<void(Scene&)> cb) { sceneLoaded_.push_back(std::move(cb)); }

  // Objects.
  Object* createObject(std::string name, Object* parent = nullptr);
  // Copies an object with its components and children at a world position and rotation.
  Object* instantiate(Object& original, Vec3 position, Quat rotation, Object* parent = nullptr);
  Object* instantiate(Object& original, Object* parent = nullptr);
  // Removes the object at the end of the frame (or `delay` seconds of game time later).
  void destroy(Object* o, float delay = 0);
  void destroyImmediate(Object* o);
  // Keeps the object's root across scene loads.
  void keepAcrossLoads(Object* o);

  // Active objects of all loaded scenes, by name ("Canvas/Menu" finds a path), by tag.
  Object* find(std::string_view nameOrPath) const;
  std::vector<Object*> findAll(std::string_view name) const;
  Object* findWithTag(std::string_view tag) const;
  std::vector<Object*> findAllWithTag(std::string_view tag) const;
  std::vector<Object*> allActiveObjects() const;
  template <class T>
  T* findFirst() const {
    const std::vector<void*>& all = componentsOfType(typeid(T), &collectComponents<T>);
    return all.empty() ? nullptr : static_cast<T*>(all.front());
  }
  template <class T>
  std::vector<T*> findAllComponents() const {
    const std::vector<void*>& all = componentsOfType(typeid(T), &collectComponents<T>);
    std::vector<T*> out;
    out.reserve(all.size());
    for (void* c : all) out.push_back(static_cast<T*>(c));
    return out;
  }
  // Active objects in all loaded scenes that carry a component of this type.
  size_t countActiveWith(const TypeInfo& type) const;
  Component* firstActiveComponent(const TypeInfo& type) const;

  // The frame loop. One frame of `realDt` seconds (see engine.cpp for the order of a frame).
  void frame(float realDt);
  void requestQuit() { quit_ = true; }
  bool quitRequested() const { return quit_; }

  // Grows whenever the set of active objects, their components or their places in the hierarchy
  // may have changed (an object made, copied, destroyed, switched on or off, moved to another
  // parent or scene, a component added). Searches over all active objects are kept until it grows,
  // so that a scene of thousands of objects costs a search only when something changed.
  uint64_t structureVersion() const { return structureVersion_; }
  void structureChangedInternal() { ++structureVersion_; }
  // Stamps for transform changes, each larger than the one before (see Transform::version).
  uint64_t nextTransformStampInternal() { return ++transformStamps_; }

  // Lifecycle (used by Object and Component).
  void activateTreeInternal(Object& o);
  void deactivateTreeInternal(Object& o);
  void enableComponentInternal(Component& c);
  void disableComponentInternal(Component& c);
  void attachComponentInternal(Object& o, std::unique_ptr<Component> c);
  // Calls `fn` for a component, turning a thrown error into an error line naming it.
  template <class F>
  void invoke(Component& c, F&& fn) {
    try {
      fn();
    } catch (const std::exception& e) {
      reportError(c, e.what());
    }
  }
  void reportError(Component& c, std::string_view what);
  void forEachWith(uint32_t moment, const std::function<void(Component&)>& fn);

 private:
  class MomentList;
  void runStarts();
  void runPhysicsSteps();
  // By index: a system may be added while the systems run (a component made in a UI callback
  // that needs one), and the loop must survive the list growing.
  template <class F>
  void forEachSystem(F&& f) {
    for (size_t i = 0; i < systems_.size(); ++i) f(*systems_[i]);
  }
  void finishSceneLoad(std::unique_ptr<Scene> scene);
  void unloadActiveScene();
  void removeDestroyed();
  void collectGraveyard();
  void destroyTree(Object& o);
  // The active objects, as allActiveObjects lists them, kept until the structure changes.
  const std::vector<Object*>& activeObjects() const;
  // The components that are (or derive from) one type on active objects, in the order of the
  // active objects, kept until the structure changes; `collect` finds them afresh.
  using CollectComponents = void (*)(const std::vector<Object*>&, std::vector<void*>&);
  const std::vector<void*>& componentsOfType(std::type_index type, CollectComponents collect) const;
  template <class T>
  static void collectComponents(const std::vector<Object*>& objects, std::vector<void*>& out) {
    for (Object* o : objects)
      for (auto& c : o->components())
        if (T* t = dynamic_cast<T*>(c.get())) out.push_back(t);
  }

  Config config_;
  Log log_;
  Time time_;
  Input input_;
  Device device_;
  Settings settings_;
  Random random_;
  TypeRegistry types_;
  Scheduler scheduler_{time_};
  std::unique_ptr<ProgressStore> store_;
  std::unique_ptr<Gui> gui_;
  std::vector<std::unique_ptr<System>> systems_;
  std::unordered_map<std::type_index, System*> systemsByType_;
  std::unordered_map<std::type_index, std::pair<void*, std::shared_ptr<LifeToken>>> instances_;

  std::unique_ptr<Scene> persistent_;
  std::unique_ptr<Scene> active_;
  std::optional<std::string> pendingScene_;
  std::vector<std::function<void(Scene&)>> sceneLoaded_;

  std::unique_ptr<MomentList> frameList_, physicsList_, afterFrameList_, guiList_;
  std::vector<Component*> pendingStarts_;
  struct PendingDestroy {
    Ref<Object> object;
    double at;
  };
  std::vector<PendingDestroy> pendingDestroy_;
  std::vector<std::unique_ptr<Object>> graveyard_;
  uint64_t structureVersion_ = 0;
  uint64_t transformStamps_ = 0;
  mutable uint64_t activeObjectsVersion_ = ~uint64_t{0};
  mutable std::vector<Object*> activeObjects_;
  struct ComponentSearch {
    uint64_t version = ~uint64_t{0};
    std::vector<void*> found;
  };
  mutable std::unordered_map<std::type_index, ComponentSearch> componentSearches_;
  double physicsAccumulator_ = 0;
  float listenerVolume_ = 1;
  bool quit_ = false;
};

template <class T>
T* Object::addComponent() {
  const TypeInfo& type = engine().types().ensure<T>();
  auto c = std::make_unique<T>();
  T* raw = c.get();
  raw->bindInternal(*this, type);
  engine().attachComponentInternal(*this, std::move(c));
  return raw;
}

}  // namespace engine

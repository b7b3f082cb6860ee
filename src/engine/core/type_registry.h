#pragma once
// What the engine knows about each component type: its name, how to make one, the moments it
// overrides, its scene-settable fields and the handlers that buttons may call by name.
//
// A component declares its fields and handlers once:
//
//   static void describe(TypeBuilder<HelicopterCamera>& t) {
//     t.field("distance", &HelicopterCamera::distance);
//     t.method("Zoomcamera", &HelicopterCamera::Zoomcamera);
//   }
//
// and the game registers it by name: registry.add<HelicopterCamera>("HelicopterCamera").
//
// State that the component keeps for itself (found on creation, computed each step, held behind a
// getter) is declared as a property: scripts read it by name, but no scene can set it and copying
// an object does not carry it over.
//
//     t.property("fronadReady", &Ads::fronadReady);                  // a const getter
//     t.property("wantedHeight", &HelicopterCamera::wantedHeight);   // a member
//     t.property("isReady", [](const LoadJarClass& c) { ... });      // anything computed

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/field_codecs.h"

namespace engine {

enum class ArgKind { None, String, Bool, Int, Float };

struct MethodArg {
  ArgKind kind = ArgKind::None;
  std::string text;
  bool boolean = false;
  int integer = 0;
  float number = 0;
  bool operator==(const MethodArg&) const = default;
};
std::string describeArg(const MethodArg& a);

struct FieldInfo {
  std::string name;
  std::string kind;
  std::function<void(Component&, const nlohmann::json&, FieldContext&)> read;
  std::function<std::string(const Component&)> text;
  std::function<void(Component&, std::string_view)> parse;
  std::function<bool(const Component&, std::string_view)> equals;
  std::function<void(const Component&, Component&, const CloneRemap&)> copy;
  std::function<Object*(const Component&)> target;
  // Bool and float fields only: the value as a number (true is 1) and setting it from one (above
  // 0.5 is true), so that animation curves can drive them without going through text.
  std::function<float(const Component&)> number;
  std::function<void(Component&, float)> setNumber;
  // False for a read-only property: scenes and scripts may read it but never set it.
  bool settable = true;
};

struct MethodInfo {
  std::string name;
  ArgKind arg = ArgKind::None;
  std::function<void(Component&, const MethodArg&)> call;
};

struct TypeInfo {
  std::string name;
  std::type_index type = typeid(void);
  uint32_t moments = 0;
  std::function<std::unique_ptr<Component>()> create;
  std::vector<FieldInfo> fields;
  std::vector<MethodInfo> methods;
  // Declared by the type (TypeBuilder::passive) and true only while it overrides no moment and
  // offers no handler: once created, it never moves, switches or restyles its object by itself
  // (drawing, collision shapes, lights). The renderer merges only objects whose components, and
  // their ancestors' components, are all passive.
  bool passive = false;

  const FieldInfo* field(std::string_view n) const;
  const MethodInfo* method(std::string_view n) const;
};

template <class T>
constexpr uint32_t momentsOf() {
  uint32_t m = 0;
  if constexpr (!std::is_same_v<decltype(&T::onFrame), void (Component::*)()>) m |= kMomentFrame;
  if constexpr (!std::is_same_v<decltype(&T::onPhysicsStep), void (Component::*)()>) m |= kMomentPhysicsStep;
  if constexpr (!std::is_same_v<decltype(&T::afterFrame), void (Component::*)()>) m |= kMomentAfterFrame;
  if constexpr (!std::is_same_v<decltype(&T::onGui), void (Component::*)(Gui&)>) m |= kMomentGui;
  if constexpr (!std::is_same_v<decltype(&T::onStart), void (Component::*)()>) m |= kMomentStart;
  if constexpr (!std::is_same_v<decltype(&T::onTriggerEnter), void (Component::*)(Collider&)> ||
                !std::is_same_v<decltype(&T::onTriggerStay), void (Component::*)(Collider&)> ||
                !std::is_same_v<decltype(&T::onTriggerExit), void (Component::*)(Collider&)>)
    m |= kMomentTrigger;
  if constexpr (!std::is_same_v<decltype(&T::onCollision), void (Component::*)(const Collision&)>)
    m |= kMomentCollision;
  if constexpr (!std::is_same_v<decltype(&T::onPointerDown), void (Component::*)(const PointerEvent&)> ||
                !std::is_same_v<decltype(&T::onDrag), void (Component::*)(const PointerEvent&)> ||
                !std::is_same_v<decltype(&T::onPointerUp), void (Component::*)(const PointerEvent&)>)
    m |= kMomentPointer;
  return m;
}

template <class T>
class TypeBuilder {
 public:
  explicit TypeBuilder(TypeInfo& info) : info_(info) {}

  template <class M>
  TypeBuilder& field(std::string name, M T::*member) {
    using Codec = FieldCodec<M>;
    FieldInfo f;
    f.name = std::move(name);
    f.kind = Codec::kind();
    f.read = [member](Component& c, const nlohmann::json& j, FieldContext& ctx) {
      Codec::read(static_cast<T&>(c).*member, j, ctx);
    };
    f.text = [member](const Component& c) { return Codec::text(static_cast<const T&>(c).*member); };
    f.parse = [member](Component& c, std::string_view s) { Codec::parse(static_cast<T&>(c).*member, s); };
    f.equals = [member](const Component& c, std::string_view s) {
      return Codec::equals(static_cast<const T&>(c).*member, s);
    };
    f.copy = [member](const Component& from, Component& to, const CloneRemap& remap) {
      Codec::copy(static_cast<const T&>(from).*member, static_cast<T&>(to).*member, remap);
    };
    f.target = [member](const Component& c) { return Codec::target(static_cast<const T&>(c).*member); };
    if constexpr (std::is_same_v<M, float>) {
      f.number = [member](const Component& c) { return static_cast<const T&>(c).*member; };
      f.setNumber = [member](Component& c, float v) { static_cast<T&>(c).*member = v; };
    } else if constexpr (std::is_same_v<M, bool>) {
      f.number = [member](const Component& c) { return (static_cast<const T&>(c).*member) ? 1.0f : 0.0f; };
      f.setNumber = [member](Component& c, float v) { static_cast<T&>(c).*member = v > 0.5f; };
    }
    info_.fields.push_back(std::move(f));
    return *this;
  }

  // `get` is a member, a const member function without arguments, or a callable taking const T&.
  template <class Get>
  TypeBuilder& property(const std::string& name, Get get) {
    using V = std::remove_cvref_t<std::invoke_result_t<const Get&, const T&>>;
    using Codec = FieldCodec<V>;
    FieldInfo f;
    f.name = name;
    f.kind = Codec::kind();
    f.settable = false;
    f.read = [name](Component&, const nlohmann::json&, FieldContext&) {
      throw FieldError(name + " is a read-only property");
    };
    f.text = [get](const Component& c) { return Codec::text(std::invoke(get, static_cast<const T&>(c))); };
    f.parse = [name](Component&, std::string_view) { throw FieldError(name + " is a read-only property"); };
    f.equals = [get](const Component& c, std::string_view s) {
      return Codec::equals(std::invoke(get, static_cast<const T&>(c)), s);
    };
    // A copy starts from its own state, not the original's.
    f.copy = [](const Component&, Component&, const CloneRemap&) {};
    f.target = [get](const Component& c) { return Codec::target(std::invoke(get, static_cast<const T&>(c))); };
    info_.fields.push_back(std::move(f));
    return *this;
  }

  // See TypeInfo::passive.
  TypeBuilder& passive() {
    info_.passive = true;
    return *this;
  }

  TypeBuilder& method(std::string name, void (T::*fn)()) {
    return add(std::move(name), ArgKind::None, [fn](Component& c, const MethodArg&) { (static_cast<T&>(c).*fn)(); });
  }
  TypeBuilder& method(std::string name, void (T::*fn)(const std::string&)) {
    return add(std::move(name), ArgKind::String,
               [fn](Component& c, const MethodArg& a) { (static_cast<T&>(c).*fn)(a.text); });
  }
  TypeBuilder& method(std::string name, void (T::*fn)(bool)) {
    return add(std::move(name), ArgKind::Bool,
               [fn](Component& c, const MethodArg& a) { (static_cast<T&>(c).*fn)(a.boolean); });
  }
  TypeBuilder& method(std::string name, void (T::*fn)(int)) {
    return add(std::move(name), ArgKind::Int,
               [fn](Component& c, const MethodArg& a) { (static_cast<T&>(c).*fn)(a.integer); });
  }
  TypeBuilder& method(std::string name, void (T::*fn)(float)) {
    return add(std::move(name), ArgKind::Float,
               [fn](Component& c, const MethodArg& a) { (static_cast<T&>(c).*fn)(a.number); });
  }

 private:
  TypeBuilder& add(std::string name, ArgKind kind, std::function<void(Component&, const MethodArg&)> call) {
    info_.methods.push_back(MethodInfo{std::move(name), kind, std::move(call)});
    return *this;
  }
  TypeInfo& info_;
};

class TypeRegistry {
 public:
  template <class T>
  TypeInfo& add(std::string name) {
    static_assert(std::is_base_of_v<Component, T>);
    auto info = std::make_unique<TypeInfo>();
    info->name = std::move(name);
    info->type = typeid(T);
    info->moments = momentsOf<T>();
    if constexpr (std::is_default_constructible_v<T>) {
      info->create = [] { return std::unique_ptr<Component>(new T()); };
    }
    TypeBuilder<T> builder(*info);
    if constexpr (requires { T::describe(builder); }) T::describe(builder);
    // A type that acts at any moment or by a handler is never passive, whatever it declares.
    info->passive = info->passive && info->moments == 0 && info->methods.empty();
    return insert(std::move(info));
  }

  // The registered type for T, or a new unnamed entry for a type that was never registered
  // (components that tests or code add directly).
  template <class T>
  const TypeInfo& ensure() {
    if (auto it = byType_.find(typeid(T)); it != byType_.end()) return *it->second;
    return add<T>(readableTypeName(typeid(T)));
  }

  const TypeInfo* find(std::string_view name) const;
  const TypeInfo* find(std::type_index t) const;
  std::vector<const TypeInfo*> all() const;

 private:
  TypeInfo& insert(std::unique_ptr<TypeInfo> info);
  std::vector<std::unique_ptr<TypeInfo>> types_;
  std::unordered_map<std::string, TypeInfo*> byName_;
  std::unordered_map<std::type_index, TypeInfo*> byType_;
};

}  // namespace engine

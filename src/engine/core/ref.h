#pragma once
// Non-owning references to objects and components that turn null when their target is destroyed.

#include <memory>
#include <stdexcept>
#include <string>
#include <typeinfo>

namespace engine {

// Shared between a target and every reference to it; the target clears `alive` when it goes.
struct LifeToken {
  bool alive = true;
};

// Thrown when code goes through a reference whose target was never set or no longer exists.
// The engine catches it around every lifecycle call and logs it as a scene error.
class MissingReference : public std::runtime_error {
 public:
  explicit MissingReference(const std::string& what) : std::runtime_error(what) {}
};

std::string readableTypeName(const std::type_info& t);

template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* target) { *this = target; }
  Ref& operator=(T* target) {
    ptr_ = target;
    token_ = target ? target->lifeToken() : nullptr;
    return *this;
  }
  template <class U>
  requires std::is_convertible_v<U*, T*> Ref(const Ref<U>& other) : Ref(other.get()) {}

  T* get() const { return token_ && token_->alive ? ptr_ : nullptr; }
  explicit operator bool() const { return get() != nullptr; }
  // Set to a target that has since gone (a reference never set is not expired).
  bool expired() const { return token_ && !token_->alive; }
  T* operator->() const { return &require(); }
  T& operator*() const { return require(); }
  T& require() const {
    T* p = get();
    if (!p) throw MissingReference("missing reference to " + readableTypeName(typeid(T)));
    return *p;
  }
  bool operator==(const Ref& o) const { return get() == o.get(); }
  bool operator==(const T* p) const { return get() == p; }

 private:
  T* ptr_ = nullptr;
  std::shared_ptr<LifeToken> token_;
};

}  // namespace engine

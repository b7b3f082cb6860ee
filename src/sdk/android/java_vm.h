#pragma once
// The desktop stand-in of the engine's bridge to the Java virtual machine: attach a thread, look up
// a class, read the host activity and call static methods with boxed arguments. The "Java" classes
// are C++ tables of static methods that the host app defines (see package_lister.h).

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <variant>
#include <vector>

namespace engine {
class Engine;
}

namespace sdk::android {

// Handles of the Java side; the default (0) is the null handle.
struct JavaObject {
  uint64_t id = 0;
  explicit operator bool() const { return id != 0; }
  bool operator==(const JavaObject&) const = default;
};
struct JavaClass {
  uint64_t id = 0;
  explicit operator bool() const { return id != 0; }
  bool operator==(const JavaClass&) const = default;
};

// One boxed argument of a static call.
using JavaValue = std::variant<JavaObject, std::string, int32_t>;
using JavaArgs = std::vector<JavaValue>;
// What a static method gives back: nothing, a string (nullopt is Java's null) or a 32-bit integer.
using JavaResult = std::variant<std::monostate, std::optional<std::string>, int32_t>;

class JavaVm {
 public:
  // Thrown by a static method for bad arguments; the bridge reports it like a Java exception.
  struct Exception {
    std::string what;
  };
  using StaticMethod = std::function<JavaResult(const JavaArgs&)>;

  explicit JavaVm(engine::Engine& engine);

  // The engine's virtual machine, with the host app's classes defined.
  static JavaVm& of(engine::Engine& engine);

  // 0 on success, a negative number on failure. Fails while the setting "javaBridge.attachFails"
  // (bool) is true, unless code decided otherwise with setAttachFails.
  int attachCurrentThread();
  void setAttachFails(std::optional<bool> fails) { attachFails_ = fails; }
  bool isAttached() const;
  int attachCount() const { return attachCount_; }

  // The class of that name, or the null handle (with an error line) when there is none.
  JavaClass findClass(std::string_view name);
  int findClassCount() const { return findClassCount_; }
  // The host app's activity.
  JavaObject currentActivity() const { return activity_; }

  // Calls a static method. A call from a thread that is not attached, to an unknown class or
  // method, with arguments the method refuses, or with another result type is reported as an
  // error line and gives nullopt, 0 or nothing.
  std::optional<std::string> callStaticStringMethod(JavaClass cls, std::string_view method, const JavaArgs& args);
  int32_t callStaticIntMethod(JavaClass cls, std::string_view method, const JavaArgs& args);
  void callStaticVoidMethod(JavaClass cls, std::string_view method, const JavaArgs& args);

  void defineClass(const std::string& name, std::map<std::string, StaticMethod, std::less<>> methods);

 private:
  std::optional<JavaResult> call(JavaClass cls, std::string_view method, const JavaArgs& args);
  void report(const std::string& what);

  engine::Engine& engine_;
  std::optional<bool> attachFails_;
  std::set<std::thread::id> attached_;
  int attachCount_ = 0;
  int findClassCount_ = 0;
  JavaObject activity_{1};
  std::map<std::string, JavaClass, std::less<>> classesByName_;
  std::map<uint64_t, std::pair<std::string, std::map<std::string, StaticMethod, std::less<>>>> classes_;
};

}  // namespace sdk::android

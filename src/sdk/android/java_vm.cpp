/*
 * Answers class look-ups and static calls from tables of C++ functions, so callers written for a
 * Java bridge run on the desktop. A thread attaches first, findClass turns a name into a handle,
 * and the typed call methods pass handle, method name and boxed arguments to call(). Failures
 * there end as an error line and an empty result, not as an exception of type Exception.
 */
#include "sdk/android/java_vm.h"

#include "engine/core/engine.h"
#include "sdk/android/package_lister.h"
#include "sdk/android/per_engine.h"

namespace sdk::android {

namespace {
const char* typeName(const JavaResult& r) {
  if (std::holds_alternative<std::monostate>(r)) return "void";
  if (std::holds_alternative<int32_t>(r)) return "int";
  return "String";
}
}  // namespace

// When of() builds the machine, the engine's table does not hold it yet, so the class is defined
// on *this; going through of() here would start building a second one.
JavaVm::JavaVm(engine::Engine& engine) : engine_(engine) { PackageLister::define(*this, engine); }

JavaVm& JavaVm::of(engine::Engine& engine) { return perEngine<JavaVm>(engine); }

int JavaVm::attachCurrentThread() {
  ++attachCount_;
  // A value given to setAttachFails wins over the setting, even when it is false. A failed attempt
  // still counts, and leaves a thread that attached earlier attached.
  const bool fails = attachFails_ ? *attachFails_ : engine_.settings().flag("javaBridge.attachFails", false);
  if (fails) return -1;
  attached_.insert(std::this_thread::get_id());
  return 0;
}

bool JavaVm::isAttached() const { return attached_.count(std::this_thread::get_id()) > 0; }

JavaClass JavaVm::findClass(std::string_view name) {
  ++findClassCount_;
  if (!isAttached()) {
    report("FindClass(" + std::string(name) + ") from a thread that is not attached");
    return {};
  }
  auto it = classesByName_.find(name);
  if (it == classesByName_.end()) {
    report("java.lang.ClassNotFoundException: " + std::string(name));
    return {};
  }
  return it->second;
}

void JavaVm::defineClass(const std::string& name, std::map<std::string, StaticMethod, std::less<>> methods) {
  // Ids start at 1 because 0 is the null handle. Defining a name again keeps its id, so handles
  // already given out reach the new method table, which replaces the old one whole.
  JavaClass cls{classes_.size() + 1};
  if (auto it = classesByName_.find(name); it != classesByName_.end()) cls = it->second;
  classesByName_[name] = cls;
  classes_[cls.id] = {name, std::move(methods)};
}

std::optional<JavaResult> JavaVm::call(JavaClass cls, std::string_view method, const JavaArgs& args) {
  if (!isAttached()) {
    report("call of " + std::string(method) + " from a thread that is not attached");
    return std::nullopt;
  }
  auto c = classes_.find(cls.id);
  if (c == classes_.end()) {
    report("call of " + std::string(method) + " on an invalid class handle");
    return std::nullopt;
  }
  auto m = c->second.second.find(method);
  if (m == c->second.second.end()) {
    report("java.lang.NoSuchMethodError: " + c->second.first + "." + std::string(method));
    return std::nullopt;
  }
  try {
    // Only Exception is turned into an error line; any other exception type passes through to the
    // caller.
    return m->second(args);
  } catch (const Exception& e) {
    report(c->second.first + "." + std::string(method) + " threw " + e.what);
    return std::nullopt;
  }
}

std::optional<std::string> JavaVm::callStaticStringMethod(JavaClass cls, std::string_view method,
                                                          const JavaArgs& args) {
  auto r = call(cls, method, args);
  if (!r) return std::nullopt;
  // A method that returns Java's null also gives nullopt, but without an error line.
  if (auto* s = std::get_if<std::optional<std::string>>(&*r)) return *s;
  report(std::string(method) + " returns " + typeName(*r) + ", not String");
  return std::nullopt;
}

int32_t JavaVm::callStaticIntMethod(JavaClass cls, std::string_view method, const JavaArgs& args) {
  auto r = call(cls, method, args);
  if (!r) return 0;
  if (auto* i = std::get_if<int32_t>(&*r)) return *i;
  report(std::string(method) + " returns " + typeName(*r) + ", not int");
  return 0;
}

void JavaVm::callStaticVoidMethod(JavaClass cls, std::string_view method, const JavaArgs& args) {
  call(cls, method, args);
}

void JavaVm::report(const std::string& what) { engine_.log().error("Java bridge: " + what); }

}  // namespace sdk::android

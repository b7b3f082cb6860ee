/*
 * Runs the package-lister plug-in's methods on the desktop, taking package names and screen
 * density from the engine and passing messages to the toast. define() registers one lambda per
 * Java method; each checks its boxed arguments, then calls the matching C++ function. Nothing is
 * cached, so a changed setting or file shows at the next call.
 */
#include "sdk/android/package_lister.h"

#include <cmath>
#include <fstream>

#include "engine/core/engine.h"
#include "engine/core/text.h"
#include "sdk/android/java_vm.h"
#include "sdk/android/toast.h"

namespace sdk::android {

namespace {

using engine::trimmed;

// The Java side checks its arguments the way a plug-in method's signature would.
void expectArgs(const JavaArgs& args, const std::vector<size_t>& kinds, const char* signature) {
  // The size comparison comes first and stops the loop from starting, so args[i] stays within
  // bounds.
  bool ok = args.size() == kinds.size();
  for (size_t i = 0; ok && i < kinds.size(); ++i) ok = args[i].index() == kinds[i];
  if (!ok) throw JavaVm::Exception{std::string("java.lang.IllegalArgumentException: expected ") + signature};
}

// Positions of the alternatives in JavaValue; they must change along with its order.
constexpr size_t kObject = 0, kString = 1, kInt = 2;

}  // namespace

std::vector<std::string> PackageLister::installedPackages(engine::Engine& engine) {
  std::vector<std::string> names;
  // A list in the setting is final even when it is empty. A value of another type is reported and
  // the file is read instead.
  if (const nlohmann::json* list = engine.settings().find("installedPackages")) {
    if (list->is_array()) {
      for (const auto& name : *list) {
        if (name.is_string()) names.push_back(trimmed(name.get<std::string>()));
        else engine.log().error("Setting installedPackages: skipped " + name.dump() + ", which is not a package name");
      }
      std::erase(names, "");
      return names;
    }
    engine.log().error("Setting installedPackages must be a list of package names; reading installed_packages.txt");
  }
  const auto file = engine.device().dataDir() / "installed_packages.txt";
  // A file that cannot be opened makes the first getline fail, which gives an empty list.
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) {
    line = trimmed(line);
    if (!line.empty()) names.push_back(line);
  }
  return names;
}

std::string PackageLister::packageList(engine::Engine& engine, const std::string& searchString) {
  std::string out;
  // rfind with position 0 tests only the start of the name. With com.a, com.b and org.c installed,
  // "com." gives "com.a,com.b,"; an empty search string matches every name.
  for (const auto& name : installedPackages(engine))
    if (name.rfind(searchString, 0) == 0) out += name + ",";
  return out;
}

int32_t PackageLister::density(engine::Engine& engine) {
  const double dpi = engine.device().dpi();
  if (!std::isfinite(dpi) || dpi <= 0) return 0;
  // Capped before the conversion, since a larger value might not fit in int32_t; 159.6 becomes
  // 160.
  return dpi >= 1e9 ? 1'000'000'000 : static_cast<int32_t>(std::lround(dpi));
}

void PackageLister::define(JavaVm& vm, engine::Engine& engine) {
  // The lambdas outlive this call, so they copy a pointer to the engine, which must live as long
  // as the class table.
  engine::Engine* e = &engine;
  vm.defineClass(kClassName, {{"GetPackageList",
                               [e](const JavaArgs& a) -> JavaResult {
                                 // Checked before std::get, whose own exception JavaVm::call would
                                 // not catch.
                                 expectArgs(a, {kObject, kString}, "(Activity, String) -> String");
                                 return std::optional<std::string>(packageList(*e, std::get<std::string>(a[1])));
                               }},
                              {"GetDensity",
                               [e](const JavaArgs& a) -> JavaResult {
                                 expectArgs(a, {kObject}, "(Activity) -> int");
                                 return density(*e);
                               }},
                              {"DisplayToast",
                               [e](const JavaArgs& a) -> JavaResult {
                                 expectArgs(a, {kObject, kString, kInt}, "(Activity, String, int) -> void");
                                 showToast(*e, std::get<std::string>(a[1]));
                                 // An empty JavaResult holds monostate, which stands for void.
                                 return {};
                               }},
                              {"canceltoast", [e](const JavaArgs& a) -> JavaResult {
                                 expectArgs(a, {}, "() -> void");
                                 hideToast(*e);
                                 return {};
                               }}});
}

}  // namespace sdk::android

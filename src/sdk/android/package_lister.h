#pragma once
// The host app's package-lister plug-in, the Java class "com.zorvel.PackageLister.PackageLister",
// as the desktop runs it. The installed packages are a plain list of names: the setting
// "installedPackages" (a JSON list of strings) or, without it, installed_packages.txt in the data
// directory, one name a line.

#include <cstdint>
#include <string>
#include <vector>

namespace engine {
class Engine;
}

namespace sdk::android {

class JavaVm;

class PackageLister {
 public:
  static constexpr const char* kClassName = "com.zorvel.PackageLister.PackageLister";

  // Defines the class with its static methods "GetPackageList", "GetDensity", "DisplayToast" and
  // "canceltoast" in the virtual machine.
  static void define(JavaVm& vm, engine::Engine& engine);

  static std::vector<std::string> installedPackages(engine::Engine& engine);
  // The installed names that start with `searchString`, each followed by ","; empty when none.
  static std::string packageList(engine::Engine& engine, const std::string& searchString);
  // The display's dots per inch, rounded.
  static int32_t density(engine::Engine& engine);
};

}  // namespace sdk::android

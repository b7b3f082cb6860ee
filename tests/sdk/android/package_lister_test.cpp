// The host app's package-lister plug-in as the desktop runs it.

#include "sdk/android/package_lister.h"

#include <gtest/gtest.h>

#include <fstream>

#include "sdk/android/java_vm.h"
#include "sdk/android/toast.h"
#include "support/engine_fixture.h"

namespace {

using sdk::android::JavaObject;
using sdk::android::JavaVm;
using sdk::android::PackageLister;

class PackageListerTest : public testing_support::EngineFixture {
 protected:
  // Attaching has to come first, because findClass() gives an empty handle on a thread that is not
  // attached and every later call through it would fail.
  PackageListerTest() {
    EXPECT_EQ(vm().attachCurrentThread(), 0);
    plugin = vm().findClass(PackageLister::kClassName);
  }
  JavaVm& vm() { return JavaVm::of(eng()); }
  std::optional<std::string> list(const std::string& search) {
    return vm().callStaticStringMethod(plugin, "GetPackageList", {vm().currentActivity(), search});
  }
  sdk::android::JavaClass plugin;
};

TEST_F(PackageListerTest, PackageListGivesTheNamesStartingWithTheSearchEachFollowedByAComma) {
  // The spaces around one name and the empty entry are there on purpose: names are trimmed, and an
  // empty one adds no lone comma even when the empty search matches everything.
  eng().settings().set("installedPackages",
                       {"com.tarnwick.harborhopper", " com.abc.one ", "com.tarnwick.tramtycoon", ""});
  EXPECT_EQ(list("com.tarnwick."), "com.tarnwick.harborhopper,com.tarnwick.tramtycoon,");
  EXPECT_EQ(list("com.abc."), "com.abc.one,");
  EXPECT_EQ(list("com.tarnwick.harborhopperx"), "");
  EXPECT_EQ(list(""), "com.tarnwick.harborhopper,com.abc.one,com.tarnwick.tramtycoon,");
}

TEST_F(PackageListerTest, WithoutTheSettingTheListComesFromAFileInTheDataDirectory) {
  // With neither setting nor file the result is an empty string, not a null one.
  EXPECT_EQ(list("com."), "");
  // The file appears after the first call and is still found, so its absence is not remembered.
  // Its carriage return, blank line and leading spaces must all vanish from the names.
  std::ofstream(eng().device().dataDir() / "installed_packages.txt")
      << "com.tarnwick.snowdriftrally\r\n\n  com.abc.two\n";
  EXPECT_EQ(list("com."), "com.tarnwick.snowdriftrally,com.abc.two,");
  // The persistent data directory is the house-ad cache's, not the plug-in's.
  std::filesystem::create_directories(eng().device().persistentDataPath());
  std::ofstream(eng().device().persistentDataPath() / "installed_packages.txt") << "com.other.x\n";
  EXPECT_EQ(list("com.other."), "");

  // A list in the setting replaces the file's names and is not merged with them; a plain string is
  // refused with a log line and the file is used again.
  eng().settings().set("installedPackages", {"com.abc.three"});
  EXPECT_EQ(list("com."), "com.abc.three,");
  eng().settings().set("installedPackages", "com.abc.four");
  EXPECT_EQ(list("com."), "com.tarnwick.snowdriftrally,com.abc.two,");
  EXPECT_TRUE(logged("Setting installedPackages must be a list of package names; reading installed_packages.txt"));
}

TEST_F(PackageListerTest, DensityIsTheScreensDotsPerInchRounded) {
  // The pairs sit on both sides of the rounding step: 160.4 gives 160 and 160.5 gives 161. A
  // negative value gives 0.
  for (const auto& [dpi, density] : {std::pair{160.4f, 160}, {160.5f, 161}, {420.0f, 420}, {-3.0f, 0}}) {
    eng().device().setScreen(800, 480, dpi);
    EXPECT_EQ(vm().callStaticIntMethod(plugin, "GetDensity", {vm().currentActivity()}), density) << dpi;
  }
}

TEST_F(PackageListerTest, ToastsShowAndCancelAndArgumentsAreChecked) {
  vm().callStaticVoidMethod(plugin, "DisplayToast", {vm().currentActivity(), std::string("Hello"), int32_t{5}});
  ASSERT_NE(sdk::android::toastView(eng()), nullptr);
  EXPECT_TRUE(sdk::android::toastView(eng())->object().activeSelf());
  vm().callStaticVoidMethod(plugin, "canceltoast", {});
  // Cancelling only deactivates the toast's object; the view can still be reached afterwards.
  EXPECT_FALSE(sdk::android::toastView(eng())->object().activeSelf());

  // The Activity is left out, so the plug-in throws, and the bridge turns that into an empty
  // result and the log line below.
  EXPECT_EQ(vm().callStaticStringMethod(plugin, "GetPackageList", {std::string("com.")}), std::nullopt);
  EXPECT_TRUE(
      logged("Java bridge: com.zorvel.PackageLister.PackageLister.GetPackageList threw "
             "java.lang.IllegalArgumentException: expected (Activity, String) -> String"));
}

}  // namespace

// The desktop's Java bridge: attaching, classes, and calls that go wrong the way JNI calls do.

#include "sdk/android/java_vm.h"

#include <gtest/gtest.h>

#include <thread>

#include "support/engine_fixture.h"

namespace {

using sdk::android::JavaArgs;
using sdk::android::JavaResult;
using sdk::android::JavaVm;

class JavaVmTest : public testing_support::EngineFixture {
 protected:
  JavaVmTest() {
    // The C++ type each lambda returns decides what the bridge sees: an optional string is a
    // String and an int32_t is an int. An empty optional stands for a null String, which is a
    // valid result and not an error.
    vm().defineClass(
        "org.example.Echo",
        {{"echo",
          [](const JavaArgs& a) -> JavaResult { return std::optional<std::string>(std::get<std::string>(a.at(0))); }},
         {"seven", [](const JavaArgs&) -> JavaResult { return int32_t{7}; }},
         {"nothing", [](const JavaArgs&) -> JavaResult { return std::optional<std::string>(); }},
         {"refuse",
          [](const JavaArgs&) -> JavaResult { throw JavaVm::Exception{"java.lang.IllegalStateException"}; }}});
  }
  JavaVm& vm() { return JavaVm::of(eng()); }
  // Looks at error lines only, so the same text logged at a lower level does not count.
  bool errorContaining(const std::string& part) {
    for (const auto& l : eng().log().lines())
      if (l.level == engine::LogLevel::Error && l.text.find(part) != std::string::npos) return true;
    return false;
  }
};

TEST_F(JavaVmTest, AttachingFailsWhileTheSettingOrTheCodeSaysSo) {
  eng().settings().set("javaBridge.attachFails", true);
  EXPECT_LT(vm().attachCurrentThread(), 0);
  EXPECT_FALSE(vm().isAttached());
  // A value set from code wins over the setting, which is still true here.
  vm().setAttachFails(false);
  EXPECT_EQ(vm().attachCurrentThread(), 0);
  EXPECT_TRUE(vm().isAttached());
  // An empty optional takes the code's choice away, so the setting decides again and has to be
  // turned off for the next attach to succeed.
  vm().setAttachFails(std::nullopt);
  eng().settings().set("javaBridge.attachFails", false);
  EXPECT_EQ(vm().attachCurrentThread(), 0);
  // Counts attempts, not successes: one failed and two succeeded.
  EXPECT_EQ(vm().attachCount(), 3);
  EXPECT_EQ(&JavaVm::of(eng()), &vm()) << "one virtual machine per engine";
}

TEST_F(JavaVmTest, StaticCallsReturnTheirResultsAndReportWhatGoesWrong) {
  const auto activity = vm().currentActivity();
  EXPECT_TRUE(activity);
  // Before attaching, nothing can be looked up.
  EXPECT_FALSE(vm().findClass("org.example.Echo"));
  EXPECT_TRUE(errorContaining("FindClass(org.example.Echo) from a thread that is not attached"));
  ASSERT_EQ(vm().attachCurrentThread(), 0);
  const auto echo = vm().findClass("org.example.Echo");
  ASSERT_TRUE(echo);
  EXPECT_EQ(vm().callStaticStringMethod(echo, "echo", {std::string("hi")}), "hi");
  EXPECT_EQ(vm().callStaticIntMethod(echo, "seven", {}), 7);
  // A null String looks the same to the caller as a failed call; only the log tells them apart,
  // which is why the cases below check the error text.
  EXPECT_EQ(vm().callStaticStringMethod(echo, "nothing", {}), std::nullopt);

  struct Case {
    const char* what;
    std::function<void()> call;
    const char* error;
  };
  // None of these failures reaches the caller as a C++ exception: an int call gives 0, a String
  // call gives an empty optional, and the reason goes to the log. The last case shows that
  // attaching counts per thread, since the test's own thread is attached while the new one is not.
  // Its join() makes sure the error is logged before the check.
  const Case cases[] = {
      {"unknown class", [&] { EXPECT_FALSE(vm().findClass("org.example.Missing")); },
       "java.lang.ClassNotFoundException: org.example.Missing"},
      {"unknown method", [&] { EXPECT_EQ(vm().callStaticIntMethod(echo, "eight", {}), 0); },
       "java.lang.NoSuchMethodError: org.example.Echo.eight"},
      {"null class", [&] { vm().callStaticVoidMethod({}, "echo", {}); }, "call of echo on an invalid class handle"},
      {"wrong result type", [&] { EXPECT_EQ(vm().callStaticStringMethod(echo, "seven", {}), std::nullopt); },
       "seven returns int, not String"},
      {"a thrown exception", [&] { EXPECT_EQ(vm().callStaticIntMethod(echo, "refuse", {}), 0); },
       "org.example.Echo.refuse threw java.lang.IllegalStateException"},
      {"another thread", [&] { std::thread([&] { vm().callStaticIntMethod(echo, "seven", {}); }).join(); },
       "call of seven from a thread that is not attached"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Without this, an error left by an earlier case could satisfy the check of a later one.
    eng().log().clearCaptured();
    c.call();
    EXPECT_TRUE(errorContaining(c.error)) << c.error;
  }
}

}  // namespace

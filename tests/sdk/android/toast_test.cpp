// The desktop toast: a short message above every canvas that goes away by itself.

#include "sdk/android/toast.h"

#include <gtest/gtest.h>

#include "support/engine_fixture.h"

namespace {

using sdk::android::showToast;
using sdk::android::toastView;

class ToastTest : public testing_support::EngineFixture {
 protected:
  ToastTest() {
    engine::registerUiComponents(eng().types());
    loadSceneJson(R"({"objects": [{"name": "Menu"}]})", "First");
  }
};

TEST_F(ToastTest, AToastShowsAboveEveryCanvasForTwoAndAHalfRealSecondsAndSurvivesSceneLoads) {
  showToast(eng(), "Progress saved");
  auto* view = toastView(eng());
  ASSERT_NE(view, nullptr);
  engine::Object& root = view->object();
  EXPECT_EQ(root.scene(), &eng().persistentScene());
  EXPECT_GE(root.getComponent<engine::Canvas>()->sortOrder, 1000);
  EXPECT_EQ(view->message->text, "Progress saved");
  EXPECT_EQ(view->message->color, engine::Color::white());
  auto* panel = root.findChild("Panel")->getComponent<engine::Image>();
  EXPECT_GT(panel->cornerRadius, 0);
  EXPECT_LT(panel->color.r, 0.3f);
  EXPECT_FALSE(panel->raycastTarget);

  // The time scale does not hold a toast up.
  eng().time().setTimeScale(0);
  loadSceneJson(R"({"objects": [{"name": "Other"}]})", "Second");
  for (int i = 0; i < 140; ++i) eng().frame(1.0f / 60);
  EXPECT_TRUE(root.activeSelf());
  for (int i = 0; i < 20; ++i) eng().frame(1.0f / 60);
  EXPECT_FALSE(root.activeSelf());

  // A second toast reuses the object and starts its own time.
  showToast(eng(), "Again");
  EXPECT_EQ(toastView(eng()), view);
  EXPECT_TRUE(root.activeSelf());
  EXPECT_EQ(view->message->text, "Again");
  for (int i = 0; i < 120; ++i) eng().frame(1.0f / 60);
  showToast(eng(), "And again");
  for (int i = 0; i < 120; ++i) eng().frame(1.0f / 60);
  EXPECT_TRUE(root.activeSelf());
}

}  // namespace

// A tree deeper than any scene file may hold (files stop at 64 levels of JSON), made in code: a
// chain of 12,000 objects loads, runs frames, is copied, switched off and on and goes with its
// scene in the usual lifecycle order, without the stack running out.

#include <gmock/gmock.h>

#include "support/engine_fixture.h"

using engine::Component;
using engine::Object;
using testing::ElementsAre;
using testing_support::EngineFixture;

namespace {

std::vector<std::string> gTrace;

class Mark : public Component {
 public:
  std::string id;
  int frames = 0;
  static void describe(engine::TypeBuilder<Mark>& t) { t.field("id", &Mark::id); }
  void onCreate() override { gTrace.push_back(id + ":create"); }
  void onEnable() override { gTrace.push_back(id + ":enable"); }
  void onDisable() override { gTrace.push_back(id + ":disable"); }
  void onFrame() override { ++frames; }
};

constexpr size_t kDepth = 12000;

// One object nesting `depth` levels, each a millimetre above its parent, marked at the top, the
// middle and the bottom. Built from the top down, so that nothing copies a deep value.
nlohmann::json chainScene(size_t depth) {
  nlohmann::json doc = {{"objects", nlohmann::json::array()}};
  nlohmann::json* cur = &doc["objects"].emplace_back(nlohmann::json::object());
  for (size_t i = 0; i < depth; ++i) {
    (*cur)["name"] = "n";
    (*cur)["position"] = {0, 0.001, 0};
    const char* id = i == 0 ? "top" : i == depth / 2 ? "middle" : i + 1 == depth ? "leaf" : nullptr;
    if (id) (*cur)["components"] = {{{"type", "Mark"}, {"id", id}}};
    if (i + 1 == depth) break;
    (*cur)["children"] = nlohmann::json::array();
    cur = &(*cur)["children"].emplace_back(nlohmann::json::object());
  }
  return doc;
}

Object* bottomOf(Object* o) {
  while (!o->children().empty()) o = o->children().front();
  return o;
}

class DeepTreeTest : public EngineFixture {
 protected:
  DeepTreeTest() {
    eng().types().add<Mark>("Mark");
    gTrace.clear();
  }
};

TEST_F(DeepTreeTest, AChainOf12000ObjectsLoadsRunsIsCopiedSwitchedAndUnloaded) {
  loadSceneJson(R"({"objects": []})", "Deep");
  std::string error;
  ASSERT_TRUE(engine::SceneLoader(eng()).addObjects(chainScene(kDepth), "deep", *eng().activeScene(), error)) << error;
  Object* root = eng().activeScene()->roots().front();
  eng().activateTreeInternal(*root);
  EXPECT_THAT(gTrace,
              ElementsAre("top:create", "top:enable", "middle:create", "middle:enable", "leaf:create", "leaf:enable"));

  frames(2);
  Object* leaf = bottomOf(root);
  EXPECT_EQ(leaf->getComponent<Mark>()->frames, 2);
  EXPECT_TRUE(leaf->activeInHierarchy());
  EXPECT_EQ(leaf->path().size(), 2 * kDepth);
  EXPECT_EQ(eng().activeScene()->find(leaf->path()), leaf);
  EXPECT_NEAR(leaf->transform().position().y, 0.001 * kDepth, 0.01);
  EXPECT_EQ(root->getComponentInChildren<Mark>()->id, "top");

  Object* copy = eng().instantiate(*root);
  ASSERT_NE(copy, nullptr) << logText();
  Object* copiedLeaf = bottomOf(copy);
  EXPECT_NE(copiedLeaf, leaf);
  EXPECT_EQ(copiedLeaf->path().size(), 2 * kDepth);

  gTrace.clear();
  root->setActive(false);
  EXPECT_FALSE(leaf->activeInHierarchy());
  EXPECT_TRUE(copiedLeaf->activeInHierarchy());
  root->setActive(true);
  EXPECT_TRUE(leaf->activeInHierarchy());
  eng().destroyImmediate(copy);
  frames(1);
  EXPECT_THAT(gTrace, ElementsAre("top:disable", "middle:disable", "leaf:disable", "top:enable", "middle:enable",
                                  "leaf:enable", "top:disable", "middle:disable", "leaf:disable"));

  gTrace.clear();
  loadSceneJson(R"({"objects": []})", "Empty");
  frames(1);
  EXPECT_THAT(gTrace, ElementsAre("top:disable", "middle:disable", "leaf:disable"));
}

}  // namespace

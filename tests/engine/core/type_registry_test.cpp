// Read-only properties: scripts read them by name as they read fields, while scene files and
// scripts can never set them and a copied object starts from its own state.

#include <gmock/gmock.h>

#include <map>
#include <optional>

#include "engine/physics/physics_world.h"
#include "engine/render/texture_library.h"
#include "support/engine_fixture.h"

using engine::Component;
using testing::HasSubstr;
using testing_support::EngineFixture;

namespace {

class Gauge : public Component {
 public:
  float level = 0.5f;
  int hits = 2;
  // Three states matter here: unset, false and true, and the tests require the first two to stay
  // distinct.
  std::optional<bool> started;
  std::map<std::string, int> stamps;
  std::vector<std::string> names;
  std::shared_ptr<engine::Texture> placeholder = std::make_shared<engine::Texture>();
  engine::RaycastHit hit;
  bool ready_ = false;
  bool ready() const { return ready_; }
  // Only level is a field; the rest are read-only. A property can come from a data member, a const
  // getter or a callable, and a computed one such as doubled has no storage of its own.
  static void describe(engine::TypeBuilder<Gauge>& t) {
    t.field("level", &Gauge::level)
        .property("hits", &Gauge::hits)
        .property("ready", &Gauge::ready)
        .property("doubled", [](const Gauge& g) { return g.level * 2; })
        .property("started", &Gauge::started)
        .property("stamps", &Gauge::stamps)
        .property("names", &Gauge::names)
        .property("placeholder", &Gauge::placeholder)
        .property("hit", &Gauge::hit)
        .property("self", [](const Gauge& g) { return &g; })
        .property("parent", [](const Gauge& g) { return g.object().parent(); });
  }
};

class TypeRegistryTest : public EngineFixture {
 protected:
  TypeRegistryTest() { eng().types().add<Gauge>("Gauge"); }
  // Each call loads the scene anew, so the gauge starts from its member defaults, such as hits =
  // 2. G sits under Root so that the parent property has an object to name.
  Gauge& gauge() {
    loadSceneJson(R"({"objects": [{"name": "Root", "children": [{"name": "G", "components": [{"type": "Gauge"}]}]}]})");
    return *obj("Root/G")->getComponent<Gauge>();
  }
  const engine::FieldInfo& info(const std::string& name) {
    const engine::FieldInfo* f = eng().types().find("Gauge")->field(name);
    EXPECT_NE(f, nullptr) << name;
    return *f;
  }
};

TEST_F(TypeRegistryTest, PropertiesReadAsScriptsSeeThem) {
  Gauge& g = gauge();
  struct Case {
    const char* name;
    std::string text;
  };
  // Checks both directions: the text a property gives, and that comparing the property with that
  // same text succeeds.
  auto check = [&](const std::vector<Case>& cases) {
    for (const auto& c : cases) {
      SCOPED_TRACE(c.name);
      EXPECT_EQ(info(c.name).text(g), c.text);
      EXPECT_TRUE(info(c.name).equals(g, c.text));
    }
  };
  check({{"hits", "2"},
         {"ready", "false"},
         {"doubled", "1"},
         {"started", "unset"},
         {"stamps", "{}"},
         {"names", "[]"},
         {"placeholder", "unnamed 0x0 texture"},
         {"hit", "none"},
         {"self", "/Root/G"},
         {"parent", "/Root"}});
  // Changing the members directly shows that properties read the live component: level 1.25 now
  // gives doubled 2.5. The stamps go in as b, a but print as a, b because std::map orders by key.
  g.hits = 7;
  g.ready_ = true;
  g.level = 1.25f;
  g.started = false;
  g.stamps = {{"b", 2}, {"a", 1}};
  g.names = {"x", "y"};
  g.placeholder->setName("banner.png");
  check({{"hits", "7"},
         {"ready", "true"},
         {"doubled", "2.5"},
         {"started", "false"},
         {"stamps", "{a: 1, b: 2}"},
         {"names", "[x, y]"},
         {"placeholder", "banner.png"}});
  // An unset value and a false one are told apart; numbers compare within 1e-4 as fields do.
  EXPECT_FALSE(info("started").equals(g, "unset"));
  g.started.reset();
  EXPECT_FALSE(info("started").equals(g, "false"));
  // 2.50005 is 0.00005 away from 2.5, inside the tolerance, while 2.6 is 0.1 away.
  EXPECT_TRUE(info("doubled").equals(g, "2.50005"));
  EXPECT_FALSE(info("doubled").equals(g, "2.6"));
  // What a reference property points at is what `expect active` and `expect text` look at.
  EXPECT_EQ(info("self").target(g), obj("Root/G"));
  EXPECT_EQ(info("parent").target(g), obj("Root"));
}

TEST_F(TypeRegistryTest, NoSceneOrScriptSetsAPropertyAndCopiesStartFromTheirOwnState) {
  EXPECT_TRUE(info("level").settable);
  EXPECT_FALSE(info("hits").settable);

  loadSceneJson(R"({"objects": [{"name": "Before"}]})", "Good");
  eng().log().clearCaptured();
  writeSceneFile("Bad", R"({"objects": [{"name": "A", "components": [{"type": "Gauge", "hits": 3}]}]})");
  EXPECT_FALSE(eng().loadSceneNow("Bad"));
  ASSERT_EQ(eng().log().lines().size(), 1u) << logText();
  const std::string& line = eng().log().lines()[0].text;
  for (const char* s : {"scenes/Bad.json", "/A", "Gauge", "\"hits\"", "read-only"}) EXPECT_THAT(line, HasSubstr(s));
  EXPECT_EQ(eng().activeScene()->name(), "Good");

  Gauge& g = gauge();
  // A try block is used so that the message can be checked as well as the type. ADD_FAILURE covers
  // the case where nothing is thrown.
  try {
    info("hits").parse(g, "3");
    ADD_FAILURE() << "a property took a value from text";
  } catch (const engine::FieldError& e) {
    EXPECT_THAT(e.what(), HasSubstr("hits is a read-only property"));
  }
  EXPECT_EQ(g.hits, 2);

  // Both values move off their defaults, so the copy shows the difference: level carries over as
  // 3, while hits returns to its initial 2, not 9.
  g.level = 3;
  g.hits = 9;
  engine::Object* copy = eng().instantiate(*obj("Root/G"));
  ASSERT_NE(copy, nullptr);
  const Gauge* c = copy->getComponent<Gauge>();
  EXPECT_FLOAT_EQ(c->level, 3);
  EXPECT_EQ(c->hits, 2);
}

}  // namespace

// Lists set from a script's text: each element as its own kind parses it; a bad element changes nothing.
class Route : public Component {
 public:
  // Starting with one point shows that parsing replaces the list: appending would leave three
  // points after the first parse, not two.
  std::vector<engine::Vec3> points{{1, 2, 3}};
  std::vector<std::string> names;
  static void describe(engine::TypeBuilder<Route>& t) {
    t.field("points", &Route::points).field("names", &Route::names);
  }
};

TEST(ListFieldText, ElementsParseByTheirKindAndABadOneChangesNothing) {
  // A bare registry and a plain Route are enough here; parsing list text needs no engine, scene or
  // owning object.
  engine::TypeRegistry types;
  const engine::TypeInfo& type = types.add<Route>("Route");
  Route r;
  type.field("points")->parse(r, "[[0, 0, 120], [60, 0, 80.5]]");
  ASSERT_EQ(r.points.size(), 2u);
  EXPECT_EQ(r.points[1].x, 60);
  EXPECT_EQ(r.points[1].z, 80.5f);
  type.field("names")->parse(r, R"(["a b", "c"])");
  EXPECT_EQ(r.names, (std::vector<std::string>{"a b", "c"}));
  type.field("points")->parse(r, "[]");
  EXPECT_TRUE(r.points.empty());

  // The list was just emptied, so it gets a known point again to detect damage.
  r.points = {{1, 2, 3}};
  // The first text has a valid element before the bad one, so writing elements straight into the
  // list would leave a trace. The others are numbers where vectors belong, an object in place of a
  // list, and a missing closing bracket.
  for (const char* bad : {"[[0, 0, 1], [x]]", "[0, 0, 1]", "{\"a\": 1}", "[[0, 0, 1]"}) {
    EXPECT_THROW(type.field("points")->parse(r, bad), engine::FieldError) << bad;
    ASSERT_EQ(r.points.size(), 1u) << bad;
    // The old point has y = 2, while the valid element in the first bad text has y = 0, so a
    // partial overwrite would show.
    EXPECT_EQ(r.points[0].y, 2) << bad;
  }
}

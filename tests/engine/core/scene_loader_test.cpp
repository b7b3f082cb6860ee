// Scene files: what loads, and the one clear message for each kind of bad file.

#include <gmock/gmock.h>

#include "support/engine_fixture.h"

using engine::Component;
using testing::HasSubstr;
using testing_support::EngineFixture;

namespace {

// A value whose reader trusts the file to hold a text, as a careless codec would.
struct Raw {
  std::string text;
};

}  // namespace

// The specialization sits outside the unnamed namespace because C++ requires it in a namespace
// that encloses the template. It must also come before Knobs registers its raw field, or the
// compiler would already have instantiated the general codec for Raw.
template <>
struct engine::FieldCodec<Raw> : engine::CodecDefaults<Raw> {
  static const char* kind() { return "raw text"; }
  // Given a number, get<std::string>() throws the JSON library's own type error, not an
  // engine::FieldError. The "raw": 5 case below relies on that: the loader has to turn a foreign
  // exception into a message that still names file, object and field.
  static void read(Raw& v, const nlohmann::json& j, FieldContext&) { v.text = j.get<std::string>(); }
  static std::string text(const Raw& v) { return v.text; }
  static void parse(Raw& v, std::string_view s) { v.text = std::string(s); }
};

namespace {

class Knobs : public Component {
 public:
  float speed = 1;
  int count = 3;
  bool on = false;
  std::string label = "x";
  engine::Vec3 offset;
  engine::Color tint;
  engine::Curve curve;
  std::vector<int> ids;
  engine::Ref<engine::Object> target;
  engine::TransformRef pivot;
  Raw raw;
  // The quoted names are the keys that scene files use, and the misspelled "sped" case fails
  // because it matches none of them. A new member stays out of reach of scene JSON until it is
  // added here.
  static void describe(engine::TypeBuilder<Knobs>& t) {
    t.field("speed", &Knobs::speed)
        .field("count", &Knobs::count)
        .field("on", &Knobs::on)
        .field("label", &Knobs::label)
        .field("offset", &Knobs::offset)
        .field("tint", &Knobs::tint)
        .field("curve", &Knobs::curve)
        .field("ids", &Knobs::ids)
        .field("target", &Knobs::target)
        .field("pivot", &Knobs::pivot)
        .field("raw", &Knobs::raw);
  }
};

class SceneLoaderTest : public EngineFixture {
 protected:
  // GoogleTest builds a new fixture for each test, so the type is registered before any test body
  // loads a scene. The string is the one scenes give as "type" and as the prefix in "Knobs.speed".
  SceneLoaderTest() { eng().types().add<Knobs>("Knobs"); }
};

TEST_F(SceneLoaderTest, ReadsTransformsFieldsReferencesAndPrefabs) {
  // The prefab has to be on disk before the scene that names it loads. Its references are relative
  // to the object holding the component: "." ends up as G1 itself and "Arm" as G1/Arm, even though
  // the instance was renamed from Gadget.
  writePrefabFile("gadget", R"({"name": "Gadget", "components": [{"type": "Knobs", "target": ".", "pivot": "Arm"}],
    "children": [{"name": "Arm", "position": [0, 1, 0]}]})");
  loadSceneJson(R"({"objects": [
    {"name": "Root", "tag": "Player", "position": [1, 2, 3], "rotation": [0, 90, 0], "scale": [2, 2, 2],
     "components": [{"type": "Knobs", "speed": 2.5, "count": -4, "on": true, "label": "hi", "offset": [1, 0, -1],
                     "tint": "#FF000080", "curve": [[0, 20], [100, 1]], "ids": [1, 3], "target": "Root/Child"}],
     "children": [{"name": "Child", "position": [0, 0, 1]}]},
    {"prefab": "gadget", "name": "G1", "position": [5, 0, 0], "set": {"Knobs.speed": 9}}]})");
  auto* k = obj("Root")->getComponent<Knobs>();
  EXPECT_FLOAT_EQ(k->speed, 2.5f);
  EXPECT_EQ(k->count, -4);
  EXPECT_TRUE(k->on);
  EXPECT_EQ(k->label, "hi");
  // The last two hex digits are alpha: 0x80 is 128, so 128 / 255, about 0.502.
  EXPECT_NEAR(k->tint.a, 128 / 255.0f, 1e-6);
  EXPECT_FLOAT_EQ(k->curve.evaluate(0), 20);
  EXPECT_THAT(k->ids, testing::ElementsAre(1, 3));
  EXPECT_EQ(obj("Root")->tag(), "Player");
  // The child sits one unit ahead of a parent turned 90 degrees and scaled 2: at +x 2.
  engine::Vec3 child = obj("Root/Child")->transform().position();
  // Worked through: local (0, 0, 1) scaled by 2 is (0, 0, 2), the quarter turn about y makes it
  // (2, 0, 0), and adding the parent's (1, 2, 3) gives (3, 2, 3). Leaving out the scale would give
  // x = 2, and leaving out the turn would give z = 5.
  EXPECT_NEAR(child.x, 3, 1e-5);
  EXPECT_NEAR(child.z, 3, 1e-5);
  // Child appears in the text after the component that refers to it, so a reference may name an
  // object written further down.
  EXPECT_EQ(k->target.get(), obj("Root/Child"));
  auto* g = obj("G1")->getComponent<Knobs>();
  EXPECT_FLOAT_EQ(g->speed, 9);
  EXPECT_EQ(g->target.get(), obj("G1"));
  EXPECT_EQ(g->pivot.object(), obj("G1/Arm"));
}

struct BadCase {
  const char* label;
  std::string json;
  // Every one of these must occur somewhere in the single logged message; their order and the
  // words between them are free.
  std::vector<std::string> mustSay;
};

// A scene whose one object nests `levels` levels of children (two levels of JSON each).
std::string deepChildren(size_t levels) {
  // With levels = 1 the result is {"objects": [{"name": "n", "children": [{"name": "leaf"}]}]}.
  // Each "]}" in the second loop closes one children array and its object, and the final one
  // closes the objects array and the file. The JSON depth is 2 * levels + 3, so 40 levels give 83,
  // past the limit of 64.
  std::string out = R"({"objects": [)";
  for (size_t i = 0; i < levels; ++i) out += R"({"name": "n", "children": [)";
  out += R"({"name": "leaf"})";
  for (size_t i = 0; i < levels; ++i) out += "]}";
  return out + "]}";
}

TEST_F(SceneLoaderTest, BadFilesFailWithOneMessageNamingFileObjectFieldAndReason) {
  const BadCase cases[] = {
      {"malformed", "{\"objects\": [\n  {\"name\": \"A\",,}\n]}", {"scenes/Bad.json", "malformed JSON", "line 2"}},
      {"unknown type",
       R"({"objects": [{"name": "A", "components": [{"type": "Nope"}]}]})",
       {"scenes/Bad.json", "/A", "unknown component type \"Nope\""}},
      {"unknown field",
       R"({"objects": [{"name": "A", "components": [{"type": "Knobs", "sped": 1}]}]})",
       {"/A", "Knobs", "\"sped\"", "no such field"}},
      {"wrong type",
       R"({"objects": [{"name": "A", "children": [{"name": "B", "components": [{"type": "Knobs", "count": 1.5}]}]}]})",
       {"/A/B", "\"count\"", "whole number"}},
      {"dangling reference",
       R"({"objects": [{"name": "A", "components": [{"type": "Knobs", "target": "Gone/There"}]}]})",
       {"/A", "\"target\"", "no object at path \"Gone/There\""}},
      {"unknown member", R"({"objects": [{"name": "A", "postion": [0, 0, 0]}]})", {"/A", "unknown member \"postion\""}},
      {"a static flag that is no flag",
       R"({"objects": [{"name": "A", "children": [{"name": "B", "static": "yes"}]}]})",
       {"/A/B", "\"static\" must be true or false"}},
      {"missing prefab", R"({"objects": [{"prefab": "nothing"}]})", {"prefabs/nothing.json", "cannot read"}},
      {"a number beyond a double",
       "{\"objects\": [\n  {\"name\": \"A\", \"position\": [1e999, 0, 0]}]}",
       {"scenes/Bad.json", "line 2, column 30", "the number 1e999 is beyond the range of a double"}},
      {"a number beyond a float",
       R"({"objects": [{"name": "A", "components": [{"type": "Knobs", "speed": 1e300}]}]})",
       {"/A", "Knobs", "\"speed\"", "1e+300 is beyond the range of a float"}},
      {"a whole number beyond 32 bits",
       R"({"objects": [{"name": "A", "components": [{"type": "Knobs", "count": 5000000000}]}]})",
       {"/A", "\"count\"", "5000000000 is beyond the range"}},
      {"a list element beyond 32 bits",
       R"({"objects": [{"name": "A", "components": [{"type": "Knobs", "ids": [1, -3000000000]}]}]})",
       {"/A", "\"ids\"", "element 1", "beyond the range"}},
      {"a position beyond a float",
       R"({"objects": [{"name": "A", "position": [0, -1e39, 0]}]})",
       {"/A", "\"position\"", "beyond the range of a float"}},
      {"a text where a number goes",
       R"({"objects": [{"name": "A", "components": [{"type": "Knobs", "speed": "fast"}]}]})",
       {"/A", "\"speed\"", "expected a number"}},
      {"a value a field's reader did not expect",
       R"({"objects": [{"name": "A", "components": [{"type": "Knobs", "raw": 5}]}]})",
       {"scenes/Bad.json", "object /A, component Knobs, field \"raw\"", "cannot read the value"}},
      {"children nested too deep", deepChildren(40), {"scenes/Bad.json", "nested deeper than 64 levels"}},
      {"children nested 150,000 deep", deepChildren(150000), {"scenes/Bad.json", "nested deeper than 64 levels"}},
      {"a prefab nested too deep",
       R"({"objects": [{"prefab": "deep"}]})",
       {"prefabs/deep.json", "nested deeper than 64 levels"}},
  };
  // The brackets balance, so this is well-formed JSON and its depth of 100 is the reason it must
  // be refused, ahead of any complaint that a prefab is not an array.
  writePrefabFile("deep", std::string(100, '[') + std::string(100, ']'));
  // A good scene has to be running before the loop, so that each failed load has something it
  // could wrongly replace.
  loadSceneJson(R"({"objects": [{"name": "Before"}]})", "Good");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // Without clearing, lines from the previous case would add to the count of one checked below.
    eng().log().clearCaptured();
    writeSceneFile("Bad", c.json);
    EXPECT_FALSE(eng().loadSceneNow("Bad"));
    // An assertion, not an expectation, because the next line indexes the first entry. It ends the
    // whole test, so later cases do not run after a failure here.
    ASSERT_EQ(eng().log().lines().size(), 1u) << logText();
    for (const auto& s : c.mustSay) EXPECT_THAT(eng().log().lines()[0].text, HasSubstr(s));
    // Nothing half-loads: the scene that was running still is.
    EXPECT_EQ(eng().activeScene()->name(), "Good");
    EXPECT_NE(obj("Before"), nullptr);
  }
}

TEST_F(SceneLoaderTest, StaticFlagsPassDownUntilAnObjectSaysOtherwise) {
  writePrefabFile("stage", R"({"name": "Stage", "static": true, "children": [
    {"name": "Wall", "children": [{"name": "Brick"}]},
    {"name": "Door", "static": false, "children": [{"name": "Handle"}]}]})");
  loadSceneJson(R"({"objects": [
    {"prefab": "stage", "name": "S1"},
    {"prefab": "stage", "name": "S2", "static": false},
    {"name": "Plain", "children": [{"name": "Kid"}]}]})");
  // An object's own flag decides; without one, the nearest ancestor that has a flag does. Brick
  // climbs through Wall to the stage's true, Handle stops at Door's false, and Kid finds no flag
  // at all, which counts as not static.
  EXPECT_TRUE(obj("S1")->isStatic());
  EXPECT_TRUE(obj("S1/Wall/Brick")->isStatic());
  EXPECT_FALSE(obj("S1/Door")->isStatic());
  EXPECT_FALSE(obj("S1/Door/Handle")->isStatic());
  EXPECT_FALSE(obj("S2/Wall/Brick")->isStatic()) << "the instance's own flag wins over the prefab's";
  EXPECT_FALSE(obj("Plain/Kid")->isStatic());
  // A copy keeps the flags it was given; one made of an object that only inherited its flag is not
  // static wherever it goes.
  engine::Object* stage = eng().instantiate(*obj("S1"));
  ASSERT_NE(stage, nullptr);
  // Brick has no flag of its own, so it is static here only because the copied root brought its
  // true along.
  EXPECT_TRUE(stage->findChild("Wall/Brick")->isStatic());
  EXPECT_FALSE(stage->findChild("Door")->isStatic());
  engine::Object* wall = eng().instantiate(*obj("S1/Wall"));
  ASSERT_NE(wall, nullptr);
  // Wall was static only through S1. Copied alone it has no flag and no static parent, so storing
  // the inherited result in the copy would break this.
  EXPECT_FALSE(wall->isStatic());
}

TEST_F(SceneLoaderTest, SceneNamesNeverLeaveTheScenesFolder) {
  EXPECT_FALSE(eng().loadSceneNow("../secrets"));
  // The message shows that the name itself was refused, which a plain failure to read the file
  // would not.
  EXPECT_THAT(logText(), HasSubstr("not a valid scene name"));
}

}  // namespace

// The on-screen UI model: layout, clicks, drop-downs, fill amounts and pointer events.

#include "engine/ui/ui_system.h"

#include <gmock/gmock.h>

#include "engine/engine_components.h"
#include "support/engine_fixture.h"

namespace {

using testing_support::EngineFixture;

// Records what reaches it as strings, so a test can compare both order and arguments. Calls made
// through scene bindings go to `calls`, pointer events from the UI to `pointer`.
class Clicks : public engine::Component {
 public:
  std::vector<std::string> calls;
  std::vector<std::string> pointer;
  // Bindings in the scene JSON find a handler by the name given here, and the parameter type
  // decides which "arg" fits. A method left out of this list cannot be bound, even if it exists in
  // the class.
  static void describe(engine::TypeBuilder<Clicks>& t) {
    t.method("Say", &Clicks::Say).method("Flag", &Clicks::Flag).method("Pick", &Clicks::Pick);
  }
  void Say(const std::string& s) { calls.push_back("say:" + s); }
  void Flag(bool b) { calls.push_back(b ? "flag:true" : "flag:false"); }
  void Pick(int i) { calls.push_back("pick:" + std::to_string(i)); }
  // Notes the object named by the event rather than the one this component sits on, so a press on
  // a child shows up under the child's name.
  void onPointerDown(const engine::PointerEvent& e) override { pointer.push_back("down:" + e.currentObject->name()); }
  void onDrag(const engine::PointerEvent&) override { pointer.push_back("drag"); }
  void onPointerUp(const engine::PointerEvent&) override { pointer.push_back("up"); }
};

class UiSystemTest : public EngineFixture {
 protected:
  // Types and systems have to be in place before a test loads its scene. At a scale of 2 the
  // canvas measures 800 by 480 units, and the pointer positions in the tests are pixels, that is,
  // units times two.
  UiSystemTest() {
    engine::registerEngineComponents(eng().types());
    eng().types().add<Clicks>("Clicks");
    engine::addPlatformSystems(eng(), true);
    eng().device().setScreen(1600, 960, 96);  // twice the design size
  }
  engine::UiSystem& ui() { return *eng().system<engine::UiSystem>(); }
  // Press and release go into separate frames, so the UI sees the button down before it comes up.
  // The position is in pixels, with y growing upwards.
  void tap(engine::Vec2 p) {
    eng().input().queuePointerButton(0, true, p);
    frames(1);
    eng().input().queuePointerButton(0, false, p);
    frames(1);
  }
};

// Go has two bindings on one click and a fill amount of 3, beyond the allowed range. Pad carries
// the pointer handler but no image, while its child Stick has the image that gets hit. Cover
// stretches over the whole canvas and starts inactive, so it blocks nothing until a test switches
// it on.
const char* kScene = R"({"objects": [
  {"name": "Handler", "components": [{"type": "Clicks"}]},
  {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
    {"name": "Go", "components": [
      {"type": "UiRect", "anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0], "anchoredPosition": [100, 100], "sizeDelta": [200, 50]},
      {"type": "Image", "fillMethod": 1, "fillAmount": 3},
      {"type": "Button", "onClick": [{"target": "Handler", "component": "Clicks", "method": "Say", "arg": "Go"},
                                      {"target": "Handler", "component": "Clicks", "method": "Flag", "arg": true}]}]},
    {"name": "Pad", "components": [
      {"type": "UiRect", "anchorMin": [1, 0], "anchorMax": [1, 0], "pivot": [1, 0], "sizeDelta": [200, 200]},
      {"type": "Clicks"}], "children": [
      {"name": "Stick", "components": [{"type": "UiRect", "sizeDelta": [50, 50]}, {"type": "Image"}]}]},
    {"name": "Picker", "components": [
      {"type": "UiRect", "anchoredPosition": [0, 100], "sizeDelta": [160, 30]},
      {"type": "Image"},
      {"type": "Dropdown", "options": ["Select", "Jan", "Feb"],
       "onValueChanged": [{"target": "Handler", "component": "Clicks", "method": "Pick"}]}], "children": [
      {"name": "Caption", "components": [{"type": "Text"}]}]},
    {"name": "Hold", "components": [
      {"type": "UiRect", "anchorMin": [0, 1], "anchorMax": [0, 1], "pivot": [0, 1], "sizeDelta": [80, 80]},
      {"type": "Image"}, {"type": "OnScreenButton", "buttonName": "race"}]},
    {"name": "Cover", "active": false, "components": [
      {"type": "UiRect", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}, {"type": "Image"}]}]}]})";

TEST_F(UiSystemTest, LayoutScalesTheDesignCanvasToTheScreen) {
  loadSceneJson(kScene);
  EXPECT_FLOAT_EQ(ui().scale(), 2.0f);
  const engine::Rect go = ui().screenRect(*obj("Canvas/Go"));
  // Go is anchored to the lower left corner, so its offset of 100 units becomes 200 pixels and its
  // width of 200 becomes 400.
  EXPECT_FLOAT_EQ(go.x, 200);
  EXPECT_FLOAT_EQ(go.y, 200);
  EXPECT_FLOAT_EQ(go.width, 400);
  const engine::Rect pad = ui().screenRect(*obj("Canvas/Pad"));
  // With anchor and pivot both at the right edge, Pad runs from unit 600 to 800, or pixel 1200 to
  // 1600.
  EXPECT_FLOAT_EQ(pad.x + pad.width, 1600) << "anchored to the right edge";
  EXPECT_FLOAT_EQ(obj("Canvas/Go")->getComponent<engine::Image>()->fillAmount(), 1.0f) << "fill is held to 0 … 1";
}

TEST_F(UiSystemTest, AClickCallsEveryBoundHandlerWithItsArgument) {
  loadSceneJson(kScene);
  frames(1);
  auto* h = obj("Handler")->getComponent<Clicks>();
  // Go covers x 200 to 600 and y 200 to 300 in pixels, so this point is inside it, and (900, 600)
  // further down is outside.
  tap({300, 250});
  EXPECT_THAT(h->calls, testing::ElementsAre("say:Go", "flag:true"));
  // A press that moves off the button before release is no click.
  eng().input().queuePointerButton(0, true, {300, 250});
  frames(1);
  eng().input().queuePointerButton(0, false, {900, 600});
  frames(1);
  EXPECT_EQ(h->calls.size(), 2u);
  // A panel on top takes the hit.
  obj("Canvas/Cover")->setActive(true);
  // The same point that clicked Go before now lies under Cover, so the count has to stay at 2.
  tap({300, 250});
  EXPECT_EQ(h->calls.size(), 2u);
}

TEST_F(UiSystemTest, PointerEventsReachTheHandlerAboveTheHitObject) {
  loadSceneJson(kScene);
  frames(1);
  auto* pad = obj("Canvas/Pad")->getComponent<Clicks>();
  const engine::Rect stick = ui().screenRect(*obj("Canvas/Pad/Stick"));
  // The centre comes from the computed rectangle, so the test does not depend on where the default
  // anchors put Stick.
  const engine::Vec2 c{stick.x + stick.width / 2, stick.y + stick.height / 2};
  eng().input().queuePointerButton(0, true, c);
  frames(1);
  // Stick is 100 pixels wide, so moving 20 from its centre stays on it. The handler sits on its
  // parent Pad and still gets the press, the drag and the release.
  eng().input().queuePointerMove({c.x + 20, c.y});
  frames(1);
  eng().input().queuePointerButton(0, false, {c.x + 20, c.y});
  frames(1);
  EXPECT_THAT(pad->pointer, testing::ElementsAre("down:Stick", "drag", "up"));
}

TEST_F(UiSystemTest, DropDownsOpenChooseAndFireTheirValue) {
  loadSceneJson(kScene);
  frames(1);
  auto* d = obj("Canvas/Picker")->getComponent<engine::Dropdown>();
  EXPECT_EQ(obj("Canvas/Picker/Caption")->getComponent<engine::Text>()->text, "Select");
  const engine::Rect r = ui().screenRect(*obj("Canvas/Picker"));
  tap({r.x + 10, r.y + 10});
  EXPECT_TRUE(d->expanded);
  // The option list opens below, a row (26 units, 52 pixels here) per option: option 2 is the third row.
  tap({r.x + 10, r.y - 26 * 2 * 3 + 10});
  EXPECT_FALSE(d->expanded);
  EXPECT_EQ(d->value(), 2);
  EXPECT_EQ(obj("Canvas/Picker/Caption")->getComponent<engine::Text>()->text, "Feb");
  // The binding has no "arg" of its own, so Pick receives the chosen index, here 2.
  EXPECT_THAT(obj("Handler")->getComponent<Clicks>()->calls, testing::ElementsAre("pick:2"));
  d->setValue(2);  // no change, no event
  EXPECT_EQ(obj("Handler")->getComponent<Clicks>()->calls.size(), 1u);
}

TEST_F(UiSystemTest, LongOptionListsShowAWindowAroundTheValueAndScrollWithTheWheel) {
  loadSceneJson(kScene);
  frames(1);
  auto* d = obj("Canvas/Picker")->getComponent<engine::Dropdown>();
  d->options.clear();
  // The options run from "1950" to "2020", but the value is an index: 40 stands for "1990".
  for (int i = 0; i < 71; ++i) d->options.push_back(std::to_string(1950 + i));
  d->setValue(40);
  const engine::Rect r = ui().screenRect(*obj("Canvas/Picker"));
  tap({r.x + 10, r.y + 10});
  ASSERT_TRUE(d->expanded);
  // Four rows lie above the current value when the list opens, as 40 - 4 = 36.
  EXPECT_EQ(d->firstVisible, 36) << "the current value sits mid-list";
  // Two notches towards the user scroll two rows on; the top row then shows option 38.
  eng().input().queuePointerMove({r.x + 10, r.y - 20});
  // The pointer is moved over the list first, 20 pixels below the picker and so on the top row. A
  // scroll of -0.2 counts as two notches of 0.1, which takes the first row from 36 to 38.
  eng().input().queueScroll(-0.2f);
  frames(1);
  EXPECT_EQ(d->firstVisible, 38);
  // The top row ends 52 pixels below the picker, and this tap lands 42 below it. The value has to
  // be the first visible index, not the row's number on screen.
  tap({r.x + 10, r.y - 26 * 2 + 10});
  EXPECT_EQ(d->value(), 38);
  // Scrolling never leaves the list.
  d->setExpanded(true);
  // The last allowed first row is the one that still fills the window, so an overlong scroll stops
  // at the option count less the visible rows. Scrolling back stops at 0.
  d->scrollRows(1000);
  EXPECT_EQ(d->firstVisible, 71 - d->visibleRows);
  d->scrollRows(-1000);
  EXPECT_EQ(d->firstVisible, 0);
}

TEST_F(UiSystemTest, OnScreenButtonsHoldTheirVirtualButtonWhilePressed) {
  loadSceneJson(kScene);
  frames(1);
  const engine::Rect r = ui().screenRect(*obj("Canvas/Hold"));
  eng().input().queuePointerButton(0, true, {r.x + 5, r.y + 5});
  frames(1);
  // The pressed state is read straight after the frame that handled the press; the held state has
  // to last through further frames.
  EXPECT_TRUE(eng().input().buttonPressed("race"));
  frames(3);
  EXPECT_TRUE(eng().input().buttonHeld("race"));
  eng().input().queuePointerButton(0, false, {r.x + 5, r.y + 5});
  frames(1);
  // In the frame that handles the release, the button counts as released and no longer as held.
  EXPECT_TRUE(eng().input().buttonReleased("race"));
  EXPECT_FALSE(eng().input().buttonHeld("race"));
}

TEST_F(UiSystemTest, OnlyALayerOfAHigherCanvasOverTheMiddleCoversAnObject) {
  // Anchors from 0 to 1 with no size delta stretch a layer over its whole parent. Backdrop, Badge
  // and Panel are built that way, while Corner takes just 50 by 50 units at the lower left.
  loadSceneJson(R"({"objects": [
    {"name": "Menu", "components": [{"type": "Canvas"}], "children": [
      {"name": "Backdrop", "components": [
        {"type": "UiRect", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}, {"type": "Image"}]},
      {"name": "Dialog", "active": false},
      {"name": "Inner", "components": [{"type": "Canvas", "sortOrder": 50}], "children": [
        {"name": "Badge", "components": [
          {"type": "UiRect", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}, {"type": "Image"}]}]}]},
    {"name": "Gate", "components": [{"type": "Canvas", "sortOrder": 10}], "children": [
      {"name": "Panel", "active": false, "components": [
        {"type": "UiRect", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}, {"type": "Image"}]},
      {"name": "Corner", "components": [
        {"type": "UiRect", "anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0], "sizeDelta": [50, 50]},
        {"type": "Image"}]}]}]})");
  frames(1);
  const engine::Object& dialog = *obj("Menu/Dialog");
  // The menu's own nested canvas over the middle is part of the menu; a small layer of the gate
  // off the middle covers nothing.
  EXPECT_FALSE(ui().coveredByLayerAbove(dialog));
  obj("Gate/Panel")->setActive(true);
  frames(1);
  EXPECT_TRUE(ui().coveredByLayerAbove(dialog));
  // Panel and Corner share the Gate canvas, and a layer of an object's own canvas does not count
  // as above it.
  EXPECT_FALSE(ui().coveredByLayerAbove(*obj("Gate/Corner")));
  // No frame runs between this change and the next query, so the answer has to follow the sort
  // order at once.
  obj("Gate")->getComponent<engine::Canvas>()->sortOrder = -1;
  EXPECT_FALSE(ui().coveredByLayerAbove(dialog)) << "the gate now draws below the menu";
}

TEST_F(UiSystemTest, BindingsToMissingHandlersFailTheLoad) {
  // Bindings are resolved while the scene loads, so a wrong one stops the load itself instead of
  // failing at the first click. Clicks registers no method named "Nope".
  writeSceneFile("Bad", R"({"objects": [{"name": "H", "components": [{"type": "Clicks"}]},
    {"name": "B", "components": [{"type": "Button", "onClick": [{"target": "H", "component": "Clicks", "method": "Nope"}]}]}]})");
  EXPECT_FALSE(eng().loadSceneNow("Bad"));
  EXPECT_THAT(logText(), testing::HasSubstr("no handler \"Nope\""));
  // Here the method exists, but Flag takes a bool and the scene gives it a string.
  writeSceneFile("Bad2", R"({"objects": [{"name": "H", "components": [{"type": "Clicks"}]},
    {"name": "B", "components": [{"type": "Button", "onClick": [{"target": "H", "component": "Clicks", "method": "Flag", "arg": "yes"}]}]}]})");
  EXPECT_FALSE(eng().loadSceneNow("Bad2"));
  EXPECT_THAT(logText(), testing::HasSubstr("takes a different argument"));
}

// A menu of two buttons above a slider and a drop-down, in a focus scope, and a second canvas
// drawn above it with a panel that has its own scope.
const char* kFocusScene = R"({"objects": [
  {"name": "Handler", "components": [{"type": "Clicks"}]},
  {"name": "Menu", "components": [{"type": "Canvas"}, {"type": "FocusScope"}], "children": [
    {"name": "Ride", "components": [
      {"type": "UiRect", "anchoredPosition": [-80, 120], "sizeDelta": [140, 40]}, {"type": "Image"},
      {"type": "Button", "onClick": [{"target": "Handler", "component": "Clicks", "method": "Say", "arg": "Ride"}]}]},
    {"name": "More", "components": [
      {"type": "UiRect", "anchoredPosition": [80, 120], "sizeDelta": [140, 40]}, {"type": "Image"},
      {"type": "Button", "onClick": [{"target": "Handler", "component": "Clicks", "method": "Say", "arg": "More"}]}]},
    {"name": "Volume", "components": [
      {"type": "UiRect", "anchoredPosition": [0, 40], "sizeDelta": [200, 20]}, {"type": "Image"},
      {"type": "Slider", "minValue": 0, "maxValue": 100, "step": 10, "value": 50, "fill": "Menu/Volume/Fill",
       "valueText": "Menu/Volume/Value", "suffix": " %",
       "onValueChanged": [{"target": "Handler", "component": "Clicks", "method": "Pick"}]}], "children": [
      {"name": "Fill", "components": [{"type": "UiRect", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
                                      {"type": "Image", "fillMethod": 1, "raycastTarget": false}]},
      {"name": "Value", "components": [{"type": "UiRect"}, {"type": "Text"}]}]},
    {"name": "Quality", "components": [
      {"type": "UiRect", "anchoredPosition": [0, -40], "sizeDelta": [160, 30]}, {"type": "Image"},
      {"type": "Dropdown", "options": ["LOW", "HIGH", "BEST"],
       "onValueChanged": [{"target": "Handler", "component": "Clicks", "method": "Pick"}]}], "children": [
      {"name": "Caption", "components": [{"type": "UiRect"}, {"type": "Text"}]}]}]},
  {"name": "Top", "components": [{"type": "Canvas", "sortOrder": 5}], "children": [
    {"name": "Dialog", "active": false, "components": [
      {"type": "UiRect", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}, {"type": "Image"},
      {"type": "FocusScope"}], "children": [
      {"name": "Ok", "components": [
        {"type": "UiRect", "sizeDelta": [140, 40]}, {"type": "Image"},
        {"type": "Button", "onClick": [{"target": "Handler", "component": "Clicks", "method": "Say", "arg": "Ok"}]}]}]}]}]})";

TEST_F(UiSystemTest, ASliderTakesItsValueFromWhereThePointerPressesAndDragsAlongIt) {
  loadSceneJson(kFocusScene);
  frames(1);
  auto* slider = obj("Menu/Volume")->getComponent<engine::Slider>();
  auto& calls = obj("Handler")->getComponent<Clicks>()->calls;
  EXPECT_EQ(obj("Menu/Volume/Value")->getComponent<engine::Text>()->text, "50 %");
  // The bar spans canvas x 300 … 500 at y 280 … 300: pixels twice that.
  eng().input().queuePointerButton(0, true, {600 + 400 * 0.72f, 580});
  frames(1);
  EXPECT_EQ(slider->value(), 70) << "72 % of the way, on the nearest step";
  // This point lies beyond both the bar and the 1600 pixel screen. The slider still follows,
  // because the drag began on it.
  eng().input().queuePointerMove({2000, 580});
  frames(1);
  EXPECT_EQ(slider->value(), 100) << "held within the range past the end";
  eng().input().queuePointerButton(0, false, {2000, 580});
  frames(1);
  // One event comes from the press and one from the drag; the release changes no value and adds
  // none.
  EXPECT_EQ(calls, (std::vector<std::string>{"pick:70", "pick:100"}));
  EXPECT_FLOAT_EQ(obj("Menu/Volume/Fill")->getComponent<engine::Image>()->fillAmount(), 1.0f);
  EXPECT_EQ(obj("Menu/Volume/Value")->getComponent<engine::Text>()->text, "100 %");
  // The value still snaps to the step, from 33 to 30, but no handler is called, so the count stays
  // at 2.
  slider->setValueWithoutEvent(33);
  EXPECT_EQ(slider->value(), 30);
  EXPECT_EQ(calls.size(), 2u);
}

TEST_F(UiSystemTest, KeysAndTheControllerMoveTheFocusPressAndChangeValues) {
  loadSceneJson(kFocusScene);
  frames(1);
  engine::Input& in = eng().input();
  auto& calls = obj("Handler")->getComponent<Clicks>()->calls;
  // Returns whether the rest of the game could still see the key in the frame of its press. It has
  // to be read before the release is queued, and false means the focus scope kept the key for
  // itself.
  auto key = [&](const char* k) {
    in.queueKey(k, true);
    frames(1);
    const bool seen = in.keyDown(k);
    in.queueKey(k, false);
    frames(1);
    return seen;
  };
  auto pad = [&](const char* b) {
    in.queuePadButton(b, true);
    frames(1);
    in.queuePadButton(b, false);
    frames(1);
  };
  EXPECT_FALSE(ui().focusShown());
  // The first key only brings the focus up. Had it moved as well, the focus would be on Volume and
  // not on Ride.
  EXPECT_FALSE(key("down")) << "the scope's keys reach nothing else";
  ASSERT_TRUE(ui().focusShown()) << "the first key shows the focus on the top left one";
  EXPECT_EQ(ui().focused(), obj("Menu/Ride"));
  key("right");
  EXPECT_EQ(ui().focused(), obj("Menu/More"));
  pad("a");
  EXPECT_EQ(calls.back(), "say:More");
  key("down");
  EXPECT_EQ(ui().focused(), obj("Menu/Volume"));
  // On a slider, left and right change the value instead of moving the focus. The key takes it
  // from 50 to 60 and the pad from 60 to 70.
  key("right");
  pad("dpright");
  EXPECT_EQ(obj("Menu/Volume")->getComponent<engine::Slider>()->value(), 70);
  pad("dpdown");
  EXPECT_EQ(ui().focused(), obj("Menu/Quality"));
  // The drop-down starts at index 0: right gives 1, the first return 2, and the second wraps round
  // to 0.
  key("right");
  key("return");  // steps on, round to the first after the last
  key("return");
  EXPECT_EQ(obj("Menu/Quality")->getComponent<engine::Dropdown>()->value(), 0);
  EXPECT_EQ(calls, (std::vector<std::string>{"say:More", "pick:60", "pick:70", "pick:1", "pick:2", "pick:0"}));
  // The first press goes from Quality to Volume. Above that, Ride and More lie equally far to
  // either side, at -80 and 80, and the focus is expected on Ride.
  key("up");
  key("up");
  EXPECT_EQ(ui().focused(), obj("Menu/Ride")) << "straight ahead before off to the side";
  key("up");
  EXPECT_EQ(ui().focused(), obj("Menu/Ride")) << "nothing beyond the edge";

  // The pointer hides the focus; the next key shows it where it was.
  tap({100, 100});
  EXPECT_FALSE(ui().focusShown());
  key("down");
  EXPECT_TRUE(ui().focusShown());
  EXPECT_EQ(ui().focused(), obj("Menu/Ride"));

  // A scope drawn above takes the keys; the one below gets its focus back when it closes.
  obj("Top/Dialog")->setActive(true);
  frames(1);
  EXPECT_EQ(ui().focused(), obj("Top/Dialog/Ok"));
  key("return");
  EXPECT_EQ(calls.back(), "say:Ok");
  obj("Top/Dialog")->setActive(false);
  frames(1);
  EXPECT_EQ(ui().focused(), obj("Menu/Ride"));
  // A scope that lends its keys out takes none.
  obj("Menu")->getComponent<engine::FocusScope>()->navigate = false;
  // The key is now visible to the game, and the last call is still "say:Ok", so the focused Ride
  // button was not pressed.
  EXPECT_TRUE(key("return"));
  EXPECT_EQ(calls.back(), "say:Ok");
}

TEST_F(UiSystemTest, NoScopeActsUnderALayerThatCoversIt) {
  loadSceneJson(kFocusScene);
  // The dialog's canvas without a scope: it covers the menu, and the keys go to nobody.
  obj("Top/Dialog")->getComponent<engine::FocusScope>()->setEnabled(false);
  obj("Top/Dialog")->setActive(true);
  frames(1);
  // The menu's scope is enabled and is the only one left, but being covered rules it out.
  EXPECT_EQ(ui().activeScope(), nullptr);
  eng().input().queueKey("return", true);
  frames(1);
  // The key is not released before this check, and with no scope to take it, the input still
  // reports it as down.
  EXPECT_TRUE(eng().input().keyDown("return"));
  EXPECT_TRUE(obj("Handler")->getComponent<Clicks>()->calls.empty());
}

}  // namespace

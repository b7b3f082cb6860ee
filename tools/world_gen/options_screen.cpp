// The options screen, a prefab of its own (options_screen) that the main menu and the ride put
// at their scene's root: a full-screen canvas above the scene's own, closed at start, with six
// pages behind tabs. Every control is bound to a handler of its OptionsScreen component, which
// fills in the values and the keys' names when it opens. The keys and controller buttons listed
// are the slots of game/options/controls.cpp, in the same order.

#include <string>
#include <vector>

#include "world.h"

namespace world_gen {

namespace {

const char* kWhite = "#FFFFFFFF";
const char* kGrey = "#C9D3DEFF";
const char* kOrange = "#F2A33AFF";
// Both tab colours are used twice: to build the tabs, and as fields of the OptionsScreen
// component. Sharing the constants keeps the initial look and the component's colours the same.
const char* kTab = "#3A4757FF";
const char* kActiveTab = "#E8542BFF";
const char* kSlot = "#2F6F9FFF";
const char* kTrack = "#2A3442FF";
const char* kField = "#E9EEF3FF";

// Negative because y grows upwards and the rows hang from the top edge.
constexpr double kPageTop = -118;  // below the tabs, from the screen's top
// The pitch of the setting rows: 36 for the row and 8 of gap. The key rows below are 30 high with
// a gap of 4.
constexpr double kRowHeight = 44;
constexpr double kKeyRowHeight = 34;

Json topLeft(double x, double y, double w, double h) {
  return {{"type", "UiRect"},    {"anchorMin", vec2(0, 1)},        {"anchorMax", vec2(0, 1)},
          {"pivot", vec2(0, 1)}, {"anchoredPosition", vec2(x, y)}, {"sizeDelta", vec2(w, h)}};
}

// Anchor and pivot are the same point, so the offset runs from that corner or edge of the parent
// to the same one of the control. At a right or top edge, negative offsets move inwards: (1, 1,
// -24, -24) leaves a margin of 24 on both sides.
Json corner(double ax, double ay, double x, double y, double w, double h) {
  return {{"type", "UiRect"},      {"anchorMin", vec2(ax, ay)},      {"anchorMax", vec2(ax, ay)},
          {"pivot", vec2(ax, ay)}, {"anchoredPosition", vec2(x, y)}, {"sizeDelta", vec2(w, h)}};
}

// With the anchors on opposite corners, sizeDelta is added to the parent's size, so zero means
// exactly as large as the parent.
Json fill() {
  return {{"type", "UiRect"}, {"anchorMin", vec2(0, 0)}, {"anchorMax", vec2(1, 1)}, {"sizeDelta", vec2(0, 0)}};
}

// Alignments: 3 middle left, 4 middle centre, 5 middle right.
Json text(const std::string& s, int size, const char* color, int alignment, bool bold = false) {
  Json t = {{"type", "Text"}, {"text", s}, {"fontSize", size}, {"color", color}, {"alignment", alignment}};
  if (bold) t["bold"] = true;
  return t;
}

Json image(const char* color, double radius, bool raycast = true) {
  Json i = {{"type", "Image"}, {"color", color}};
  if (radius > 0) i["cornerRadius"] = number(radius);
  if (!raycast) i["raycastTarget"] = false;
  return i;
}

// Every control uses the same target, however deep it sits, while the OptionsScreen component is
// added to the root alone. The method name is plain text here, so a misspelt one still builds.
// Without an argument the "arg" key is left out altogether rather than written as null.
Json handler(const std::string& method, const Json& arg = nullptr) {
  Json h = {{"target", "."}, {"component", "OptionsScreen"}, {"method", method}};
  if (!arg.is_null()) h["arg"] = arg;
  return h;
}

Json label(const std::string& name, Json rect, const std::string& s, int size, const char* color, int alignment,
           bool bold = false) {
  Json o = node(name);
  addComponent(o, std::move(rect));
  addComponent(o, text(s, size, color, alignment, bold));
  return o;
}

// The caption is a child named Label that fills the button, so it stays centred at whatever size
// `rect` gives.
Json button(const std::string& name, Json rect, const char* color, const std::string& caption, int size, Json onClick) {
  Json o = node(name);
  addComponent(o, std::move(rect));
  addComponent(o, image(color, 8));
  addComponent(o, {{"type", "Button"}, {"onClick", Json::array({std::move(onClick)})}});
  addChild(o, label("Label", fill(), caption, size, kWhite, 4, true));
  return o;
}

struct Page {
  // It is also the page's node name, the stem of the tab's node name ("Sound" gives "SoundTab")
  // and part of the "Pages/Sound" reference. The slider paths repeat it by hand, so a renamed page
  // needs those changed too.
  std::string name;  // also the tab's argument
  std::string tab;
  Json object;
  // The y of the next free row. settingRow moves it down; slotColumns works out its own positions
  // and leaves it alone.
  double nextRow = kPageTop;
};

Page page(const std::string& name, const std::string& tab) {
  Page p{name, tab, node(name), kPageTop};
  addComponent(p.object, fill());
  return p;
}

// A labelled row at the page's next line: the label on the left, the control from x = 290.
void settingRow(Page& p, const std::string& name, const std::string& caption, Json control) {
  // The row starts at x = 40 and the controls place themselves at 250 inside it, which gives the
  // 290 on screen. The first row lies at y = -118, the second at -162.
  Json row = node(name);
  addComponent(row, topLeft(40, p.nextRow, 720, 36));
  addChild(row, label("Caption", topLeft(0, 0, 240, 36), caption, 16, kWhite, 3));
  addChild(row, std::move(control));
  addChild(p.object, std::move(row));
  p.nextRow -= kRowHeight;
}

// A slider 300 wide with its value to the right. `path` is the row's path from the prefab's root.
Json slider(const std::string& path, int min, int max, int step, int value, const std::string& suffix,
            const std::string& method) {
  // The node names Slider, Fill and Value must match the paths written into the component below,
  // and `path` must be "Pages/", the page's name, a slash and the name given to settingRow.
  // Nothing checks this while building.
  Json s = node("Slider");
  addComponent(s, topLeft(250, -9, 300, 18));
  addComponent(s, image(kTrack, 9));
  addComponent(s, {{"type", "Slider"},
                   {"minValue", min},
                   {"maxValue", max},
                   {"step", step},
                   {"value", value},
                   {"suffix", suffix},
                   {"fill", path + "/Slider/Fill"},
                   {"valueText", path + "/Slider/Value"},
                   {"onValueChanged", Json::array({handler(method)})}});
  Json f = node("Fill");
  addComponent(f, fill());
  addComponent(f, {{"type", "Image"},
                   {"color", kOrange},
                   {"cornerRadius", 9},
                   {"fillMethod", 1},
                   {"fillAmount", 1},
                   {"raycastTarget", false}});
  addChild(s, std::move(f));
  // Pivot and anchor are on the track's right edge, so an offset of 110 with a width of 100 puts
  // the text from 10 to 110 beyond the track. That ends at 660 within the row's 720.
  addChild(s, label("Value", corner(1, 0.5, 110, 0, 100, 30), "", 16, kWhite, 3, true));
  return s;
}

// `value` is an index into `options` and must be within range, as the caption reads that entry
// without a check. The caption is written here so that the closed dropdown already shows its
// starting choice.
Json dropdown(const std::vector<std::string>& options, int value, const std::string& method) {
  Json d = node("Dropdown");
  addComponent(d, topLeft(250, -3, 220, 30));
  addComponent(d, image(kField, 8));
  addComponent(d, {{"type", "Dropdown"},
                   {"options", options},
                   {"value", value},
                   {"onValueChanged", Json::array({handler(method)})}});
  addChild(d, label("Caption",
                    {{"type", "UiRect"},
                     {"anchorMin", vec2(0, 0)},
                     {"anchorMax", vec2(1, 1)},
                     {"anchoredPosition", vec2(4, 0)},
                     {"sizeDelta", vec2(-16, 0)}},
                    options[static_cast<size_t>(value)], 15, "#1B2836FF", 3, true));
  addChild(d, label("Arrow", corner(1, 0.5, -8, 0, 20, 30), "\u25BE", 15, "#1B2836FF", 4, true));
  return d;
}

struct SlotRow {
  std::string action;
  // Each string is passed unchanged as the handler's argument, so it has to be the slot's exact
  // name, including case: the controller page has both "left" and "FrontBrake".
  std::vector<std::string> slots;
};

// Two columns of actions with one or two slot buttons each.
void slotColumns(Page& p, const std::vector<SlotRow>& rows, size_t leftRows, const std::string& method) {
  // The first `leftRows` rows fill the left column and the rest start again at the top of the
  // right one. With 8 on the left, index 9 is the right column's second line, y = -118 - 34 =
  // -152. The subtraction is unsigned, but it is evaluated only for rows on the right, so it
  // cannot wrap.
  for (size_t i = 0; i < rows.size(); ++i) {
    const bool right = i >= leftRows;
    const double x = right ? 412 : 28;
    const double y = kPageTop - static_cast<double>(right ? i - leftRows : i) * kKeyRowHeight;
    // Numbered from 1 through both columns, so the right column of the keys page begins with Row9.
    Json row = node("Row" + std::to_string(i + 1));
    addComponent(row, topLeft(x, y, 372, 30));
    addChild(row, label("Action", topLeft(0, 0, 196, 30), rows[i].action, 14, kGrey, 3));
    for (size_t k = 0; k < rows[i].slots.size(); ++k) {
      const std::string& slot = rows[i].slots[k];
      // Two slots end at 200 + 88 + 82 = 370 in a row 372 wide. A third would run past it and
      // share the name Slot2.
      addChild(row, button(k == 0 ? "Slot" : "Slot2", topLeft(200 + 88 * static_cast<double>(k), 0, 82, 30), kSlot, "",
                           13, handler(method, slot)));
    }
    addChild(p.object, std::move(row));
  }
}

}  // namespace

// Builds the root and its header, then the pages one by one, and only then the tabs, since these
// are made in a loop over the finished pages. The order of the `pages` vector decides the order of
// the tabs and which page is open first.
Json buildOptionsScreen() {
  Json root = node("OptionsScreen");
  root["active"] = false;
  addComponent(root, fill());
  addComponent(root, {{"type", "Canvas"}, {"sortOrder", 30}});
  addComponent(root, image("#0B1017F4", 0));
  addComponent(root, {{"type", "FocusScope"}});

  addChild(root, label("Title", topLeft(28, -14, 300, 40), "OPTIONS", 30, kOrange, 3, true));
  addChild(root, label("Hint", corner(1, 1, -24, -24, 420, 22),
                       "Arrows or d-pad: move   Enter or A: pick   Esc or Start: back", 12, kGrey, 5));

  std::vector<Page> pages;

  Page sound = page("Sound", "SOUND");
  settingRow(sound, "Music", "Music volume", slider("Pages/Sound/Music", 0, 100, 5, 100, " %", "SetMusicVolume"));
  settingRow(sound, "Effects", "Effects volume",
             slider("Pages/Sound/Effects", 0, 100, 5, 100, " %", "SetEffectsVolume"));
  // Placed from nextRow, so it moves down by itself when a row is added above: after two rows that
  // is -206, and the note starts at -210.
  addChild(sound.object, label("Note", topLeft(40, sound.nextRow - 4, 720, 40),
                               "Pausing the ride and the exit dialog still silence everything.", 14, kGrey, 3));
  pages.push_back(std::move(sound));

  Page keys = page("Keys", "KEYS");
  slotColumns(keys,
              {{"Throttle", {"w", "up"}},
               {"Brake / reverse", {"s", "down"}},
               {"Steer left", {"a", "left"}},
               {"Steer right", {"d", "right"}},
               {"Front brake", {"space"}},
               {"Wheelie", {"left shift"}},
               {"Stability mode", {"x"}},
               {"Back on the wheels", {"return"}},
               {"Back to the start (held)", {"right shift"}},
               {"Lean forward", {"f"}},
               {"Lean back", {"v"}},
               {"Lean right", {"e"}},
               {"Lean left", {"q"}},
               {"Hold the controls", {"2"}},
               {"Restart the engine", {"r"}}},
              8, "Rebind");
  addChild(keys.object, button("Reset", topLeft(612, kPageTop - 7 * kKeyRowHeight, 170, 30), kTab, "RESET KEYS", 13,
                               handler("ResetKeys")));
  pages.push_back(std::move(keys));

  Page pad = page("Controller", "CONTROLLER");
  slotColumns(pad,
              {{"Throttle", {"race"}},
               {"Brake / reverse", {"backward"}},
               {"Steer left", {"left"}},
               {"Steer right", {"right"}},
               {"Front brake", {"FrontBrake"}},
               {"Wheelie", {"Wheelie", "Wheelie 2"}},
               {"Stability mode", {"ESP"}},
               {"Back on the wheels", {"Reset"}},
               {"Back key", {"escape"}}},
              5, "RebindPad");
  addChild(pad.object, button("Reset", topLeft(612, kPageTop - 4 * kKeyRowHeight, 170, 30), kTab, "RESET BUTTONS", 13,
                              handler("ResetPad")));
  addChild(pad.object, label("Note", topLeft(28, kPageTop - 5 * kKeyRowHeight - 8, 744, 40),
                             "The triggers and the left stick keep throttle, front brake and steering.", 14, kGrey, 3));
  pages.push_back(std::move(pad));

  Page touch = page("Touch", "MOUSE & TOUCH");
  settingRow(touch, "Sensitivity", "Mouse-look sensitivity",
             slider("Pages/Touch/Sensitivity", 25, 300, 25, 100, " %", "SetMouseSensitivity"));
  settingRow(touch, "InvertY", "Invert mouse Y", dropdown({"OFF", "ON"}, 0, "SetInvertY"));
  settingRow(touch, "Layout", "Touch controls", dropdown({"BUTTONS", "STICKS"}, 0, "SetTouchLayout"));
  settingRow(touch, "Size", "On-screen controls size",
             slider("Pages/Touch/Size", 70, 130, 10, 100, " %", "SetControlsSize"));
  pages.push_back(std::move(touch));

  Page camera = page("Camera", "CAMERA");
  // The starting value counts from 0, so 1 selects NORMAL; inserting an option before it would
  // shift the choice.
  settingRow(camera, "Distance", "Chase camera", dropdown({"NEAR", "NORMAL", "FAR"}, 1, "SetCameraPreset"));
  settingRow(camera, "FieldOfView", "Field of view",
             slider("Pages/Camera/FieldOfView", 45, 90, 1, 58, "\u00B0", "SetFieldOfView"));
  pages.push_back(std::move(camera));

  Page picture = page("Picture", "PICTURE");
  settingRow(picture, "Display", "Display", dropdown({"WINDOW", "FULLSCREEN"}, 0, "SetFullscreen"));
  settingRow(picture, "ResolutionScale", "Resolution scale",
             slider("Pages/Picture/ResolutionScale", 50, 100, 5, 100, " %", "SetResolutionScale"));
  settingRow(picture, "ViewDistance", "View distance",
             slider("Pages/Picture/ViewDistance", 200, 1000, 50, 600, " m", "SetViewDistance"));
  settingRow(picture, "Shadows", "Shadows", dropdown({"OFF", "ON"}, 1, "SetShadows"));
  settingRow(picture, "FrameRate", "Frame rate",
             dropdown({"VSYNC", "30 FPS", "60 FPS", "120 FPS", "144 FPS", "NO LIMIT"}, 0, "SetFrameRate"));
  pages.push_back(std::move(picture));

  // Tabs and pages are matched by position, so both lists are filled in the same pass.
  Json tabRefs = Json::array(), pageRefs = Json::array();
  Json pagesNode = node("Pages");
  addComponent(pagesNode, fill());
  for (size_t i = 0; i < pages.size(); ++i) {
    Page& p = pages[i];
    const std::string tabName = p.name + "Tab";
    // Tabs are 116 wide at a pitch of 124, so the sixth ends at 28 + 620 + 116 = 764.
    addChild(root, button(tabName, topLeft(28 + 124 * static_cast<double>(i), -62, 116, 34), i == 0 ? kActiveTab : kTab,
                          p.tab, 13, handler("ShowPage", p.name)));
    tabRefs.push_back(tabName);
    pageRefs.push_back("Pages/" + p.name);
    // Only the first page starts visible, in step with the active colour its tab gets above. This
    // has to be set before the page's object is moved into the tree.
    if (i > 0) p.object["active"] = false;
    addChild(pagesNode, std::move(p.object));
  }
  addChild(root, std::move(pagesNode));

  // Anchored at the bottom left, so positive y goes up: the warning covers 14 to 40 and the prompt
  // 42 to 66, which lets both show at once.
  addChild(root, label("Prompt", corner(0, 0, 28, 42, 600, 24), "", 16, kWhite, 3, true));
  addChild(root, label("Warning", corner(0, 0, 28, 14, 600, 26), "", 14, kOrange, 3, true));
  addChild(root, button("Back", corner(1, 0, -24, 14, 130, 44), kActiveTab, "BACK", 20, handler("Close")));

  // Added last because the reference lists are complete only after the loop. The names are paths
  // from the root: tabs, Warning and Prompt are its direct children, while pages need the "Pages/"
  // prefix.
  addComponent(root, {{"type", "OptionsScreen"},
                      {"pages", pageRefs},
                      {"tabs", tabRefs},
                      {"warning", "Warning"},
                      {"prompt", "Prompt"},
                      {"tabColor", kTab},
                      {"activeTabColor", kActiveTab}});
  return root;
}

}  // namespace world_gen

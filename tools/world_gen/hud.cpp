// The ride's heads-up display, a child of the ride scene's canvas (800 x 480 units). The top
// right corner (pause button) and both bottom corners (on-screen controls, 200 x 200 each) stay
// free. The ride's components write every text; the prefab carries none of its own. The ride
// scene binds the refill button and points the bike's components at these objects.

#include <string>

#include "world.h"

namespace world_gen {

namespace {

const char* kPanel = "#0F1620A8";
const char* kWhiteText = "#FFFFFFFF";

struct Anchor {
  double x, y;  // anchors and pivot alike
};

Json rect(Anchor a, V3 position, double w, double h) {
  return {{"type", "UiRect"},
          {"anchorMin", vec2(a.x, a.y)},
          {"anchorMax", vec2(a.x, a.y)},
          {"pivot", vec2(a.x, a.y)},
          {"anchoredPosition", vec2(position.x, position.y)},
          {"sizeDelta", vec2(w, h)}};
}

Json fill() {
  return {{"type", "UiRect"}, {"anchorMin", vec2(0, 0)}, {"anchorMax", vec2(1, 1)}, {"sizeDelta", vec2(0, 0)}};
}

Json panel(const std::string& color, double radius) {
  return {{"type", "Image"}, {"color", color}, {"cornerRadius", number(radius)}, {"raycastTarget", false}};
}

// Text alignments: 3 middle left, 4 middle centre.
Json text(const std::string& s, int size, const std::string& color, int alignment, bool bold = true) {
  Json t = {{"type", "Text"}, {"text", s}, {"fontSize", size}, {"color", color}, {"alignment", alignment}};
  if (bold) t["bold"] = true;
  return t;
}

Json ui(const std::string& name, Json uiRect) {
  Json o = node(name);
  addComponent(o, std::move(uiRect));
  return o;
}

}  // namespace

Json buildRideHud() {
  Json hud = ui("HUD", fill());

  // Top left: this ride's distance, the distance of all rides and the best jump.
  Json stats = ui("StatsPanel", rect({0, 1}, {12, -12}, 232, 84));
  addComponent(stats, panel(kPanel, 10));
  addChild(hud, stats);
  Json distance = ui("DistanceText", rect({0, 1}, {24, -16}, 216, 28));
  addComponent(distance, text("", 19, kWhiteText, 3));
  addChild(hud, distance);
  Json total = ui("TotalDistanceText", rect({0, 1}, {24, -43}, 216, 22));
  addComponent(total, text("", 14, "#C9D3DEFF", 3, false));
  addChild(hud, total);
  Json best = ui("BestJumpText", rect({0, 1}, {24, -65}, 216, 22));
  addComponent(best, text("", 14, "#F2A33AFF", 3));
  addChild(hud, best);

  // Top centre: the fuel gauge in a rounded frame.
  Json fuel = ui("Fuel", rect({0.5, 1}, {0, -12}, 250, 40));
  addComponent(fuel, panel(kPanel, 12));
  Json fuelIcon = ui("Icon", rect({0, 0.5}, {8, 0}, 30, 30));
  addComponent(fuelIcon, {{"type", "Image"}, {"texture", "fuel_icon.png"}, {"raycastTarget", false}});
  addChild(fuel, fuelIcon);
  Json back = ui("Back", rect({0, 0.5}, {46, 0}, 190, 16));
  addComponent(back, panel("#2A3442FF", 8));
  addChild(fuel, back);
  Json bar = ui("Bar", rect({0, 0.5}, {46, 0}, 190, 16));
  addComponent(bar, {{"type", "Image"},
                     {"color", "#7BD34AFF"},
                     {"cornerRadius", 8},
                     {"fillMethod", 1},
                     {"fillAmount", 1},
                     {"raycastTarget", false}});
  addChild(fuel, bar);
  addChild(hud, fuel);

  // Below it, shown during a jump: its length, and a banner when it beats the best.
  Json jump = ui("Jump", rect({0.5, 1}, {0, -64}, 300, 54));
  jump["active"] = false;
  addComponent(jump, panel("#0F1620C0", 12));
  Json jumpText = ui("JumpText", fill());
  addComponent(jumpText, text("", 30, kWhiteText, 4));
  addChild(jump, jumpText);
  addChild(hud, jump);
  Json record = ui("Record", rect({0.5, 1}, {0, -124}, 280, 38));
  record["active"] = false;
  addComponent(record, panel("#E8542BE8", 12));
  Json recordText = ui("RecordText", fill());
  addComponent(recordText, text("", 22, kWhiteText, 4));
  addChild(record, recordText);
  addChild(hud, record);

  // Top right, left of the pause button: the keys collected.
  Json keys = ui("Keys", rect({1, 1}, {-76, -12}, 108, 40));
  addComponent(keys, panel(kPanel, 12));
  Json keyIcon = ui("Icon", rect({0, 0.5}, {6, 0}, 34, 34));
  addComponent(keyIcon, {{"type", "Image"}, {"texture", "key_icon.png"}, {"raycastTarget", false}});
  addChild(keys, keyIcon);
  Json keysText = ui("KeysText", {{"type", "UiRect"},
                                  {"anchorMin", vec2(0, 0)},
                                  {"anchorMax", vec2(1, 1)},
                                  {"anchoredPosition", vec2(22, 0)},
                                  {"sizeDelta", vec2(-50, 0)}});
  addComponent(keysText, text("", 22, kWhiteText, 3));
  addChild(keys, keysText);
  addChild(hud, keys);

  // Bottom centre, between the two control corners and clear of the ad banner below it (50 px
  // high): the speed.
  Json speed = ui("Speed", rect({0.5, 0}, {0, 40}, 168, 58));
  addComponent(speed, panel("#0F1620B8", 14));
  addComponent(speed, text("", 30, kWhiteText, 4));
  addComponent(speed, {{"type", "SpeedReadout"}});
  addChild(hud, speed);

  // Centre, below the jump and record displays (a jump that falls short ends in the water while
  // its record shows): while the bike is fished out of the water. One line.
  Json respawn = ui("RespawnMessage", rect({0.5, 0.5}, {0, 0}, 480, 48));
  respawn["active"] = false;
  addComponent(respawn, panel("#0F1620D0", 12));
  Json respawnText = ui("Text", fill());
  addComponent(respawnText, text("Back on the street in a moment", 22, kWhiteText, 4));
  addChild(respawn, respawnText);
  addChild(hud, respawn);

  // Centre, over everything above: the empty tank and its refill button.
  Json outOfFuel = ui("OutOfFuel", rect({0.5, 0.5}, {0, 0}, 360, 200));
  outOfFuel["active"] = false;
  addComponent(outOfFuel, {{"type", "Image"}, {"color", "#0F1620E8"}, {"cornerRadius", 14}});
  Json caption = ui("Caption", rect({0.5, 1}, {0, -22}, 320, 40));
  addComponent(caption, text("Out of fuel", 30, "#F2A33AFF", 4));
  addChild(outOfFuel, caption);
  Json emptyIcon = ui("Icon", rect({0.5, 0.5}, {0, 4}, 44, 44));
  addComponent(emptyIcon, {{"type", "Image"}, {"texture", "fuel_icon.png"}, {"raycastTarget", false}});
  addChild(outOfFuel, emptyIcon);
  Json refill = ui("Refill", rect({0.5, 0}, {0, 20}, 220, 52));
  addComponent(refill, {{"type", "Image"}, {"color", "#7BD34AFF"}, {"cornerRadius", 12}});
  addComponent(refill, {{"type", "Button"}});
  Json refillLabel = ui("Label", fill());
  addComponent(refillLabel, text("REFILL", 24, kWhiteText, 4));
  addChild(refill, refillLabel);
  addChild(outOfFuel, refill);
  addChild(hud, outOfFuel);

  // Over the out-of-fuel panel, hiding it, while an ad is about to play: the tank filling up.
  Json adPanel = ui("AdPanel", rect({0.5, 0.5}, {0, 0}, 360, 200));
  adPanel["active"] = false;
  addComponent(adPanel, {{"type", "Image"}, {"color", "#0F1620FF"}, {"cornerRadius", 14}});
  Json adCaption = ui("Caption", rect({0.5, 1}, {0, -22}, 320, 40));
  addComponent(adCaption, text("Refuelling", 30, "#7BD34AFF", 4));
  addChild(adPanel, adCaption);
  Json adIcon = ui("Icon", rect({0.5, 0.5}, {-136, -2}, 36, 36));
  addComponent(adIcon, {{"type", "Image"}, {"texture", "fuel_icon.png"}, {"raycastTarget", false}});
  addChild(adPanel, adIcon);
  Json fuelupBack = ui("Back", rect({0.5, 0.5}, {20, -2}, 260, 22));
  addComponent(fuelupBack, panel("#2A3442FF", 10));
  addChild(adPanel, fuelupBack);
  Json fuelup = ui("Fuelup", rect({0.5, 0.5}, {20, -2}, 260, 22));
  addComponent(fuelup, {{"type", "Image"},
                        {"color", "#7BD34AFF"},
                        {"cornerRadius", 10},
                        {"fillMethod", 1},
                        {"fillAmount", 0},
                        {"raycastTarget", false}});
  addChild(adPanel, fuelup);
  Json adNote = ui("Note", rect({0.5, 0}, {0, 26}, 320, 28));
  addComponent(adNote, text("A short ad first, then ride on", 16, "#C9D3DEFF", 4, false));
  addChild(adPanel, adNote);
  addChild(hud, adPanel);
  return hud;
}

}  // namespace world_gen

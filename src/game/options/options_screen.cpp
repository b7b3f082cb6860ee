/*
 * Works the options screen: widget events call the Set handlers, which go through one table to
 * change the preferences and then repaint the bound widgets from them. Rebinding is a small state
 * machine around capture_: startCapture arms it, onFrame takes the first usable key or button of a
 * later frame, and endCapture disarms it and turns focus navigation back on. afterFrame then
 * handles the back key, relying on onFrame having left that press unconsumed. Changes go to the
 * preferences service at once, and closing the screen asks it to save.
 */
#include "game/options/options_screen.h"

#include <algorithm>

#include "game/options/controls.h"
#include "game/options/preferences_service.h"

namespace game {

namespace {

// How each value handler reads and writes the preferences: the drop-downs' option numbers and
// the sliders' values.
struct Setting {
  // The method name as describe() registers it. refresh() looks it up from a widget's event
  // binding, so the spelling here, in describe() and in the header's set() calls has to agree.
  const char* handler;
  int (*get)(const Preferences&);
  void (*put)(Preferences&, int);
};

// Vsync is option 0 and wins over a stored cap. Otherwise the option is the cap's index in
// frameRateCaps(), so 60 gives 2. The search starts at 1 because entry 0 means no cap; a cap of 0
// falls through to the list's size, 5.
int frameRateOption(const Preferences& p) {
  if (p.vsync) return 0;
  const auto& caps = Preferences::frameRateCaps();
  for (size_t i = 1; i < caps.size(); ++i)
    if (caps[i] == p.frameRateCap) return static_cast<int>(i);
  return static_cast<int>(caps.size());  // no limit
}

// The inverse of frameRateOption: 0 turns vsync on and clears the cap, 1 to 4 pick 30, 60, 120 or
// 144, and any other number, 5 included, means neither vsync nor a cap.
void putFrameRate(Preferences& p, int option) {
  const auto& caps = Preferences::frameRateCaps();
  p.vsync = option == 0;
  p.frameRateCap = option > 0 && option < static_cast<int>(caps.size()) ? caps[static_cast<size_t>(option)] : 0;
}

// Each put brings the number into the range the preferences file accepts, whatever a widget or
// script sends: a volume of 130 is stored as 100. Flags take any non-zero value as on, and the
// camera preset's option numbers are the enum's own order.
const Setting kSettings[] = {
    {"SetMusicVolume", [](const Preferences& p) { return p.musicVolume; },
     [](Preferences& p, int v) { p.musicVolume = std::clamp(v, Preferences::kVolumeMin, Preferences::kVolumeMax); }},
    {"SetEffectsVolume", [](const Preferences& p) { return p.effectsVolume; },
     [](Preferences& p, int v) { p.effectsVolume = std::clamp(v, Preferences::kVolumeMin, Preferences::kVolumeMax); }},
    {"SetMouseSensitivity", [](const Preferences& p) { return p.mouseSensitivity; },
     [](Preferences& p, int v) {
       p.mouseSensitivity = std::clamp(v, Preferences::kSensitivityMin, Preferences::kSensitivityMax);
     }},
    {"SetInvertY", [](const Preferences& p) { return p.invertMouseY ? 1 : 0; },
     [](Preferences& p, int v) { p.invertMouseY = v != 0; }},
    {"SetTouchLayout", [](const Preferences& p) { return p.touchLayout == TouchLayout::Sticks ? 1 : 0; },
     [](Preferences& p, int v) { p.touchLayout = v != 0 ? TouchLayout::Sticks : TouchLayout::Buttons; }},
    {"SetControlsSize", [](const Preferences& p) { return p.controlsSize; },
     [](Preferences& p, int v) {
       p.controlsSize = std::clamp(v, Preferences::kControlsSizeMin, Preferences::kControlsSizeMax);
     }},
    {"SetCameraPreset", [](const Preferences& p) { return static_cast<int>(p.cameraPreset); },
     [](Preferences& p, int v) { p.cameraPreset = static_cast<CameraPreset>(std::clamp(v, 0, 2)); }},
    {"SetFieldOfView", [](const Preferences& p) { return p.fieldOfView; },
     [](Preferences& p, int v) {
       p.fieldOfView = std::clamp(v, Preferences::kFieldOfViewMin, Preferences::kFieldOfViewMax);
     }},
    {"SetFullscreen", [](const Preferences& p) { return p.fullscreen ? 1 : 0; },
     [](Preferences& p, int v) { p.fullscreen = v != 0; }},
    {"SetResolutionScale", [](const Preferences& p) { return p.resolutionScale; },
     [](Preferences& p, int v) {
       p.resolutionScale = std::clamp(v, Preferences::kResolutionScaleMin, Preferences::kResolutionScaleMax);
     }},
    {"SetViewDistance", [](const Preferences& p) { return p.viewDistance; },
     [](Preferences& p, int v) {
       p.viewDistance = std::clamp(v, Preferences::kViewDistanceMin, Preferences::kViewDistanceMax);
     }},
    {"SetShadows", [](const Preferences& p) { return p.shadows ? 1 : 0; },
     [](Preferences& p, int v) { p.shadows = v != 0; }},
    {"SetFrameRate", frameRateOption, putFrameRate},
};

// Null for a name outside the table, such as "Rebind"; refresh() uses that to pass over bindings
// that are not settings.
const Setting* setting(std::string_view handler) {
  for (const Setting& s : kSettings)
    if (handler == s.handler) return &s;
  return nullptr;
}

// A text on the button object itself wins over one on a direct child. Deeper descendants are not
// searched, and a button with neither gives null.
engine::Text* labelOf(engine::Object& button) {
  if (auto* t = button.getComponent<engine::Text>()) return t;
  for (engine::Object* k : button.children())
    if (auto* t = k->getComponent<engine::Text>()) return t;
  return nullptr;
}

std::string slotAction(std::string_view slot, bool pad) {
  if (pad) {
    const PadSlot* s = findPadSlot(slot);
    return s ? s->action : std::string(slot);
  }
  const KeySlot* s = findKeySlot(slot);
  return s ? s->action : std::string(slot);
}

}  // namespace

void OptionsScreen::describe(engine::TypeBuilder<OptionsScreen>& t) {
  t.field("pages", &OptionsScreen::pages)
      .field("tabs", &OptionsScreen::tabs)
      .field("warning", &OptionsScreen::warning)
      .field("prompt", &OptionsScreen::prompt)
      .field("tabColor", &OptionsScreen::tabColor)
      .field("activeTabColor", &OptionsScreen::activeTabColor)
      .property("page", &OptionsScreen::page)
      .property("waitingFor", &OptionsScreen::waitingFor)
      .method("Open", &OptionsScreen::Open)
      .method("Close", &OptionsScreen::Close)
      .method("ShowPage", &OptionsScreen::ShowPage)
      .method("Rebind", &OptionsScreen::Rebind)
      .method("RebindPad", &OptionsScreen::RebindPad)
      .method("ResetKeys", &OptionsScreen::ResetKeys)
      .method("ResetPad", &OptionsScreen::ResetPad);
  t.method("SetMusicVolume", &OptionsScreen::SetMusicVolume)
      .method("SetEffectsVolume", &OptionsScreen::SetEffectsVolume)
      .method("SetMouseSensitivity", &OptionsScreen::SetMouseSensitivity)
      .method("SetInvertY", &OptionsScreen::SetInvertY)
      .method("SetTouchLayout", &OptionsScreen::SetTouchLayout)
      .method("SetControlsSize", &OptionsScreen::SetControlsSize)
      .method("SetCameraPreset", &OptionsScreen::SetCameraPreset)
      .method("SetFieldOfView", &OptionsScreen::SetFieldOfView)
      .method("SetFullscreen", &OptionsScreen::SetFullscreen)
      .method("SetResolutionScale", &OptionsScreen::SetResolutionScale)
      .method("SetViewDistance", &OptionsScreen::SetViewDistance)
      .method("SetShadows", &OptionsScreen::SetShadows)
      .method("SetFrameRate", &OptionsScreen::SetFrameRate);
}

// Null when the run keeps no preferences. Handlers that change something ask here and leave a log
// line, while Close() and refresh() look the service up directly and stay quiet.
PreferencesService* OptionsScreen::service() {
  PreferencesService* s = preferencesService(engine());
  if (!s) engine().log().info("OptionsScreen on " + object().path() + ": this run keeps no preferences");
  return s;
}

// Null when the screen's object carries no focus scope, so callers test it before touching
// navigate.
engine::FocusScope* OptionsScreen::scope() { return object().getComponent<engine::FocusScope>(); }

// Reopens on the page last shown, or on the first page when there is none yet. The wait and both
// text lines are cleared here as well because ShowPage() returns early on a name it does not find.
void OptionsScreen::Open() {
  object().setActive(true);
  capture_.reset();
  say("");
  if (prompt) prompt->text.clear();
  std::string first = page;
  if (first.empty() && !pages.empty() && pages.front()) first = pages.front()->name();
  ShowPage(first);
}

// Ends a wait first so that the focus scope gets its navigation back, then saves. Without a
// service nothing is saved, but the screen still closes.
void OptionsScreen::Close() {
  endCapture();
  if (PreferencesService* s = preferencesService(engine())) s->save();
  object().setActive(false);
}

// A name no page carries changes nothing; even a running wait goes on.
void OptionsScreen::ShowPage(const std::string& name) {
  bool found = false;
  for (const auto& p : pages)
    if (p && p->name() == name) found = true;
  if (!found) return;
  // A wait left running would take the next key for a slot on a page that no longer shows.
  endCapture();
  say("");  // a rebinding's warning belongs to the page it was made on
  page = name;
  for (size_t i = 0; i < pages.size(); ++i) {
    if (!pages[i]) continue;
    const bool on = pages[i]->name() == name;
    pages[i]->setActive(on);
    // Tabs pair with pages by index; a shorter tab list or an empty reference only leaves that
    // page without a tint.
    if (i < tabs.size() && tabs[i]) tabs[i]->color = on ? activeTabColor : tabColor;
  }
  refresh();
}

// Common path of the Set handlers. The repaint matters because put may have changed the number: a
// field of view of 120 is stored as 90, and the slider then moves to 90.
void OptionsScreen::set(const char* handler, int value) {
  const Setting* s = setting(handler);
  PreferencesService* prefs = service();
  if (!s || !prefs) return;
  prefs->update([&](Preferences& p) { s->put(p, value); });
  refresh();
}

// An unknown slot is dropped before a wait starts, leaving one already running as it was.
void OptionsScreen::Rebind(const std::string& slot) {
  if (!findKeySlot(slot)) return;
  startCapture(slot, false);
}

void OptionsScreen::RebindPad(const std::string& slot) {
  if (!findPadSlot(slot)) return;
  startCapture(slot, true);
}

void OptionsScreen::ResetKeys() {
  // A running wait goes first, or the next key press would rebind a slot that was just reset.
  endCapture();
  if (PreferencesService* s = service()) s->update([](Preferences& p) { p.resetKeys(); });
  say("Every key is back on its default");
  refresh();
}

void OptionsScreen::ResetPad() {
  endCapture();
  if (PreferencesService* s = service()) s->update([](Preferences& p) { p.resetPad(); });
  say("Every controller button is back on its default");
  refresh();
}

void OptionsScreen::startCapture(const std::string& slot, bool pad) {
  // Replaces a wait already running; the refresh() below then turns the old slot's "?" back into
  // its label. The frame is kept so that the press that started the wait is not taken as its
  // answer: begun in frame 500, it first listens in frame 501.
  capture_ = Capture{slot, pad, engine().time().frameCount()};
  waitingFor = slot;
  // Keys that would move the focus are now candidates for the slot, so navigation stays off until
  // endCapture().
  if (auto* f = scope()) f->navigate = false;
  say("");
  if (prompt)
    prompt->text =
        (pad ? "Press a controller button for " : "Press a key for ") + slotAction(slot, pad) + " (Esc cancels)";
  refresh();
}

// May be called with no wait running, as ShowPage() and the resets do; the prompt and labels are
// then left alone. The warning line is not touched here, since callers write it themselves.
// capture_ is reset before refresh() so that the slot shows its binding again instead of "?".
void OptionsScreen::endCapture() {
  const bool was = capture_.has_value();
  capture_.reset();
  waitingFor.clear();
  if (auto* f = scope()) f->navigate = true;
  if (was && prompt) prompt->text.clear();
  if (was) refresh();
}

void OptionsScreen::onFrame() {
  if (!capture_ || engine().time().frameCount() <= capture_->fromFrame) return;
  engine::Input& in = engine().input();
  std::string got;
  if (!capture_->pad) {
    for (const std::string& k : in.rawKeysPressed()) {
      // The press is not consumed, so afterFrame() still sees it and, with capture_ set, ends the
      // wait instead of closing the screen.
      if (k == "escape") return;  // cancels, after the frame
      // Consumed whether the key is accepted or refused. A refused key does not end the wait: the
      // loop tries the next key of this frame, and failing that the wait goes on with the warning
      // showing.
      in.consumeKeyPress(k);
      if (reservedKey(k)) {
        say(keyLabel(k) + " keeps its own job; pick another key");
        continue;
      }
      got = k;
      break;
    }
  } else if (!in.padButtonsPressed().empty()) {
    got = in.padButtonsPressed().front();
  }
  // Only touches that began this frame count, so a finger already resting on the screen does not
  // end the wait.
  if (got.empty()) {
    bool touched = in.pointerDown(0);
    for (const engine::Touch& t : in.touches()) touched = touched || t.phase == engine::Touch::Phase::Began;
    if (touched) endCapture();  // a press elsewhere gives up waiting
    return;
  }
  // A copy, because endCapture() clears capture_ while the message below still needs the slot. The
  // update comes before endCapture(), whose refresh() then writes the new labels.
  const Capture c = *capture_;
  Rebinding r;
  if (PreferencesService* s = service())
    s->update([&](Preferences& p) { r = c.pad ? bindPad(p, c.slot, got) : bindKey(p, c.slot, got); });
  capturedAtFrame_ = engine().time().frameCount();
  endCapture();
  // Empty when the slot already had this key or no other slot did; an earlier warning about a
  // reserved key is then wiped.
  if (r.takenFrom.empty()) {
    say("");
    return;
  }
  const auto label = [&c](const std::string& v) { return c.pad ? padLabel(v) : keyLabel(v); };
  const std::string other = slotAction(r.takenFrom, c.pad);
  // With both slots on their defaults, pressing left shift for the "w" slot reads "L SHIFT was the
  // key of ..., which now takes W". If the "w" slot had been unbound there is nothing to hand
  // over, and the text ends in "now has none".
  const std::string text = label(got) + " was the " + (c.pad ? "button" : "key") + " of " + other + ", which " +
                           (r.givenBack.empty() ? "now has none" : "now takes " + label(r.givenBack));
  say(text);
  engine().log().info("Options: " + text);
}

void OptionsScreen::afterFrame() {
  if (!engine().input().keyDown("escape")) return;
  // The controller's back key was just bound to a slot: that press is not a request to leave.
  if (capturedAtFrame_ == engine().time().frameCount()) return;
  if (capture_) {
    endCapture();
    return;
  }
  // Every expanded list under the screen collapses in one pass, and a single one is enough to keep
  // the screen open for this press.
  bool closedList = false;
  engine::forEachInTree(object(), [&closedList](engine::Object& o) {
    if (auto* d = o.getComponent<engine::Dropdown>(); d && d->expanded) {
      d->setExpanded(false);
      closedList = true;
    }
  });
  if (!closedList) Close();
}

void OptionsScreen::say(const std::string& text) {
  if (warning) warning->text = text;
}

// Repaints the screen from the preferences. Widgets are recognised only by event bindings that
// target this component, so a new slot button or slider needs the right binding and no code here.
void OptionsScreen::refresh() {
  PreferencesService* s = preferencesService(engine());
  if (!s) return;
  const Preferences& p = s->prefs();
  engine::forEachInTree(object(), [&](engine::Object& o) {
    if (auto* b = o.getComponent<engine::Button>()) {
      for (const auto& binding : b->onClick) {
        // A slot's button names its slot in a fixed text argument. A button calling ShowPage with
        // a page name passes this test too and drops out at the method check below.
        if (binding.targetComponent() != this || binding.arg.kind != engine::ArgKind::String) continue;
        const bool pad = binding.method == "RebindPad";
        if (!pad && binding.method != "Rebind") continue;
        engine::Text* label = labelOf(o);
        if (!label) continue;
        const std::string& slot = binding.arg.text;
        // The kind is compared as well as the id, because key slots and controller slots live in
        // separate tables.
        if (capture_ && capture_->slot == slot && capture_->pad == pad) {
          label->text = "?";
          continue;
        }
        const auto& table = pad ? p.pad : p.keys;
        auto it = table.find(slot);
        const std::string value = it == table.end() ? "" : it->second;
        label->text = pad ? padLabel(value) : keyLabel(value);
      }
    }
    // Serves drop-downs and sliders alike. The value is set without its event, or the repaint
    // would call the Set handler, which calls refresh() again.
    auto show = [&](const engine::EventBindings& bindings, auto& widget) {
      for (const auto& binding : bindings)
        if (binding.targetComponent() == this)
          if (const Setting* st = setting(binding.method)) widget.setValueWithoutEvent(st->get(p));
    };
    if (auto* d = o.getComponent<engine::Dropdown>()) show(d->onValueChanged, *d);
    if (auto* sl = o.getComponent<engine::Slider>()) show(sl->onValueChanged, *sl);
  });
}

}  // namespace game

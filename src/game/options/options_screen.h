#pragma once
// The options screen, opened from the main menu and from the ride's pause panel. Its pages (tabs
// along the top) hold the two volumes; the ride's keys; the controller's buttons; the mouse
// look and the touch controls; the chase camera; the picture. Every control is a button, a
// drop-down or a slider bound to one of the handlers below, so the mouse, a finger, the keyboard
// and a controller (through the screen's focus scope) all work it, and so do scripts.
//
// A key slot's button waits for the next key (a controller slot's for the next controller
// button) and puts it in that slot; a slot that had it gets the old one, and the warning line
// says so. The back key cancels the wait, closes an open drop-down list, or closes the screen,
// after every other component's frame work, so that nothing beneath reacts to the same press.

#include <optional>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/ui/widgets.h"

namespace game {

class PreferencesService;
struct Preferences;

class OptionsScreen : public engine::Component {
 public:
  std::vector<engine::Ref<engine::Object>> pages;
  std::vector<engine::Ref<engine::Image>> tabs;  // one per page, tinted while its page shows
  engine::Ref<engine::Text> warning;             // what a rebinding took from another slot
  engine::Ref<engine::Text> prompt;              // what the screen waits for
  engine::Color tabColor{0.23f, 0.28f, 0.34f, 1};
  engine::Color activeTabColor{0.91f, 0.33f, 0.17f, 1};

  static void describe(engine::TypeBuilder<OptionsScreen>& t);

  void afterFrame() override;
  void onFrame() override;

  void Open();
  void Close();
  void ShowPage(const std::string& name);
  void Rebind(const std::string& slot);
  void RebindPad(const std::string& slot);
  void ResetKeys();
  void ResetPad();
  void SetMusicVolume(int v) { set("SetMusicVolume", v); }
  void SetEffectsVolume(int v) { set("SetEffectsVolume", v); }
  void SetMouseSensitivity(int v) { set("SetMouseSensitivity", v); }
  void SetInvertY(int v) { set("SetInvertY", v); }
  void SetTouchLayout(int v) { set("SetTouchLayout", v); }
  void SetControlsSize(int v) { set("SetControlsSize", v); }
  void SetCameraPreset(int v) { set("SetCameraPreset", v); }
  void SetFieldOfView(int v) { set("SetFieldOfView", v); }
  void SetFullscreen(int v) { set("SetFullscreen", v); }
  void SetResolutionScale(int v) { set("SetResolutionScale", v); }
  void SetViewDistance(int v) { set("SetViewDistance", v); }
  void SetShadows(int v) { set("SetShadows", v); }
  void SetFrameRate(int v) { set("SetFrameRate", v); }

  // The page showing, and the slot waiting for a key or a button ("" when none).
  std::string page;
  std::string waitingFor;

 private:
  struct Capture {
    std::string slot;
    bool pad = false;
    uint64_t fromFrame = 0;
  };
  PreferencesService* service();
  void set(const char* handler, int value);
  void startCapture(const std::string& slot, bool pad);
  void endCapture();
  void refresh();
  void say(const std::string& text);
  engine::FocusScope* scope();

  std::optional<Capture> capture_;
  uint64_t capturedAtFrame_ = UINT64_MAX;
};

}  // namespace game

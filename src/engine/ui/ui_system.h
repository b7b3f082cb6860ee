#pragma once
// Lays out the on-screen UI, finds what the pointer is over, delivers press, drag and release
// to components, clicks buttons, runs drop-down lists, moves the keyboard's and the game
// controller's focus within the topmost focus scope, and lists what to draw.

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/engine.h"
#include "engine/ui/pointer_event.h"
#include "engine/ui/widgets.h"

namespace engine {

// One thing to draw, in screen pixels (origin bottom left), back to front.
struct UiDrawItem {
  enum class Kind { Quad, Text } kind = Kind::Quad;
  Rect rect;  // screen pixels
  Color color = Color::white();
  const Texture* texture = nullptr;  // none: a plain colour
  Rect uv{0, 0, 1, 1};               // part of the texture (origin bottom left)
  float cornerRadius = 0;            // pixels
  std::string text;
  float fontSize = 14;  // pixels
  TextAnchor alignment = TextAnchor::MiddleCenter;
  bool bold = false;
  bool wrap = true;
};

class UiSystem : public System {
 public:
  explicit UiSystem(Engine& engine) : engine_(engine) {}

  void frameBegin() override;

  // Pixels per canvas unit on the current screen.
  float scale() const;
  // The element's rectangle in screen pixels, or an empty rectangle if it is not under a canvas.
  Rect screenRect(const Object& o) const;
  // The rectangle in canvas units (origin bottom left of the canvas).
  Rect canvasRect(const Object& o) const;
  // Converts a screen point to the element's local space (canvas units from its pivot).
  bool screenPointToLocal(const Object& o, Vec2 screen, Vec2& local) const;
  // The topmost active UI object that takes pointer hits at `screen`.
  Object* raycast(Vec2 screen) const;
  // Whether a layer drawn above the canvas of `o` (a modal panel, an ad's full-screen dialog)
  // takes the pointer hits at the middle of the screen, so that `o` cannot be reached there.
  bool coveredByLayerAbove(const Object& o) const;

  std::vector<UiDrawItem> drawList() const;

  // The button, drop-down or slider the keyboard and the game controller work, and whether it
  // shows (from their first use until the pointer is used again).
  Object* focused() const { return focused_.get(); }
  bool focusShown() const { return showFocus_ && focused_; }
  // Focuses `o` (one of the active scope's) and shows it.
  void setFocus(Object* o);
  // The focus scope that takes the keys now, or null.
  FocusScope* activeScope() const;

  // A full-screen layer above every canvas (the ad network's dialogs): while it is up the UI
  // below takes no pointer events.
  void setBlockingOverlay(bool up) { overlayUp_ = up; }
  bool blockingOverlay() const { return overlayUp_; }

 private:
  struct PressState {
    Ref<Object> hit;
    Ref<Object> handler;
    Ref<Object> button;
    Vec2 pressPosition;
    Vec2 last;
  };
  struct Hit {
    Object* object = nullptr;
    Dropdown* dropdownOption = nullptr;
    int option = -1;
  };
  Hit raycastDetailed(Vec2 screen) const;
  void navigate();
  std::vector<Object*> selectables(const Object& scope) const;
  void pointer(int id, bool down, bool held, bool up, Vec2 position);
  void send(Object* handler, const PointerEvent& e, int which);
  std::vector<Canvas*> canvasesInOrder() const;
  Canvas* canvasOf(const Object& o) const;
  void collect(const Object& o, const Rect& parentCanvasRect, std::vector<UiDrawItem>& out,
               std::vector<const Object*>& dropdowns) const;
  // The open list's visible rows (canvas units), top to bottom, and the option each shows.
  void optionRects(const Dropdown& d, std::vector<Rect>& rects, std::vector<int>& options) const;

  Engine& engine_;
  std::map<int, PressState> presses_;
  bool overlayUp_ = false;
  Ref<Object> scope_;
  Ref<Object> focused_;
  std::vector<std::pair<Ref<Object>, Ref<Object>>> remembered_;  // scope, its focus
  bool showFocus_ = false;
};

}  // namespace engine

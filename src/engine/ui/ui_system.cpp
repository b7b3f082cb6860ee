/*
 * Lays out the on-screen UI, finds what lies under a point, turns mouse, touch, key and controller
 * input into widget actions, and builds the list of items to draw. Layout works in canvas units
 * with y up; screen pixels are divided by one common scale on the way in and multiplied by it on
 * the way out. Hit testing and drawing walk the object tree in the same order, so the last hit is
 * the topmost one. `frameBegin` handles hovering and pointers before the keys, because a press
 * hides the keyboard focus. Presses, focus and scopes last across frames, and their objects may be
 * gone by the time they are used.
 */
#include "engine/ui/ui_system.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace engine {

namespace {
constexpr float kOptionHeight = 26;   // canvas units per drop-down option
constexpr float kFocusBorder = 2.5f;  // canvas units
const Color kFocusColor{0.95f, 0.64f, 0.23f, 1};

// The physical keys and the controller buttons that work a focus scope.
struct NavKeys {
  const char* key;
  const char* pad;
};
constexpr NavKeys kUp{"up", "dpup"}, kDown{"down", "dpdown"}, kLeft{"left", "dpleft"}, kRight{"right", "dpright"};
constexpr const char* kConfirmKeys[] = {"return", "enter"};
constexpr const char* kConfirmPad = "a";

// The first kind of widget found decides: an object with a disabled button is not selectable, even
// if it also has a slider.
bool selectable(const Object& o) {
  if (auto* b = o.getComponent<Button>()) return b->isActiveAndEnabled() && b->interactable;
  if (auto* d = o.getComponent<Dropdown>()) return d->isActiveAndEnabled();
  if (auto* s = o.getComponent<Slider>()) return s->isActiveAndEnabled();
  return false;
}

bool hasPointerHandler(const Object& o) {
  for (auto& c : o.components())
    if ((c->type().moments & kMomentPointer) && c->isActiveAndEnabled()) return true;
  // Buttons and drop-downs count even when disabled, so a press on one stops there and is not
  // handed to a pointer handler further up.
  return o.getComponent<Button>() || o.getComponent<Dropdown>();
}
}  // namespace

float UiSystem::scale() const {
  return Canvas::scaleFor(static_cast<float>(engine_.device().screenWidth()),
                          static_cast<float>(engine_.device().screenHeight()));
}

Canvas* UiSystem::canvasOf(const Object& o) const {
  for (const Object* p = &o; p; p = p->parent())
    if (auto* c = p->getComponent<Canvas>()) return c;
  return nullptr;
}

// Works from the outermost ancestor inwards. A canvas fills the whole screen, and an object
// without a UiRect shares its parent's rectangle. A 1920 x 1080 screen at scale 1.5 is 1280 x 720
// canvas units.
Rect UiSystem::canvasRect(const Object& o) const {
  const float s = scale();
  const Rect screen{0, 0, static_cast<float>(engine_.device().screenWidth()) / s,
                    static_cast<float>(engine_.device().screenHeight()) / s};
  if (o.getComponent<Canvas>()) return screen;
  if (!o.parent()) return screen;
  Rect parent = canvasRect(*o.parent());
  if (auto* r = o.getComponent<UiRect>()) return r->rectIn(parent);
  return parent;
}

Rect UiSystem::screenRect(const Object& o) const {
  if (!canvasOf(o)) return {};
  const Rect r = canvasRect(o);
  const float s = scale();
  return {r.x * s, r.y * s, r.width * s, r.height * s};
}

// The result is in canvas units from the object's pivot, or from its centre without a UiRect, and
// may lie outside the rectangle. At scale 2, screen point (500, 300) is (250, 150); with the pivot
// at (200, 150), local becomes (50, 0). On false, `local` is left untouched.
bool UiSystem::screenPointToLocal(const Object& o, Vec2 screen, Vec2& local) const {
  if (!canvasOf(o)) return false;
  const float s = scale();
  const Rect r = canvasRect(o);
  Vec2 pivot{0.5f, 0.5f};
  if (auto* ur = o.getComponent<UiRect>()) pivot = ur->pivot;
  const Vec2 pivotPos{r.x + r.width * pivot.x, r.y + r.height * pivot.y};
  local = {screen.x / s - pivotPos.x, screen.y / s - pivotPos.y};
  return true;
}

std::vector<Canvas*> UiSystem::canvasesInOrder() const {
  std::vector<Canvas*> out;
  for (Canvas* c : engine_.findAllComponents<Canvas>()) {
    const Object& o = c->object();
    // The comparison with `c` lists an object once even if it carries several canvases.
    if (o.getComponent<Canvas>() == c && c->isActiveAndEnabled() && !(o.parent() && canvasOf(*o.parent())))
      out.push_back(c);
  }
  // Nested canvases draw with their parents; top-level ones by sort order, then scene order.
  std::stable_sort(out.begin(), out.end(), [](Canvas* a, Canvas* b) { return a->sortOrder < b->sortOrder; });
  return out;
}

// Appends to both vectors, so callers pass empty ones. Entry i of `options` is the option shown in
// rectangle i. `drawList` uses these numbers as indices, so `firstVisible` plus the row count must
// not exceed the number of options.
void UiSystem::optionRects(const Dropdown& d, std::vector<Rect>& rects, std::vector<int>& options) const {
  const Rect r = canvasRect(d.object());
  const int n = static_cast<int>(d.options.size());
  const int rows = std::min(n, std::max(d.visibleRows, 1));
  // The list opens below the field, or above it when the screen ends first.
  const bool below = r.y - kOptionHeight * static_cast<float>(rows) >= 0;
  for (int k = 0; k < rows; ++k) {
    // The first option is on top either way. With three rows, a field at y 100 puts them at 74, 48
    // and 22. A field at y 50 and 30 high has no room below, since 50 - 78 is negative, so they go
    // to 132, 106 and 80.
    const float y = below ? r.y - kOptionHeight * static_cast<float>(k + 1)
                          : r.y + r.height + kOptionHeight * static_cast<float>(rows - 1 - k);
    rects.push_back({r.x, y, r.width, kOptionHeight});
    options.push_back(d.firstVisible + k);
  }
}

// Looks through the open option lists first and tests images and texts only when no list was hit.
// `dropdownOption` is set just for a hit on a list, which lets `pointer` tell choosing an option
// from an ordinary press. While the overlay is up nothing is hit.
UiSystem::Hit UiSystem::raycastDetailed(Vec2 screen) const {
  Hit best;
  if (overlayUp_) return best;
  const float s = scale();
  const Vec2 p{screen.x / s, screen.y / s};
  const std::vector<Canvas*> canvases = canvasesInOrder();
  // Open option lists sit above everything.
  for (Canvas* c : canvases) {
    std::function<void(const Object&)> walkLists = [&](const Object& o) {
      if (!o.activeInHierarchy()) return;
      if (auto* d = o.getComponent<Dropdown>(); d && d->expanded) {
        std::vector<Rect> rects;
        std::vector<int> options;
        optionRects(*d, rects, options);
        for (size_t i = 0; i < rects.size(); ++i)
          if (rects[i].contains(p)) best = {const_cast<Object*>(&o), d, options[i]};
      }
      for (Object* k : o.children()) walkLists(*k);
    };
    walkLists(c->object());
  }
  if (best.object) return best;
  for (Canvas* c : canvases) {
    // Later in draw order is on top: keep the last hit.
    std::function<void(const Object&)> walk = [&](const Object& o) {
      if (!o.activeInHierarchy()) return;
      // An object without a raycast target lets the point through, but its children are still
      // tested. They are tested even when the point is outside the parent's rectangle, as nothing
      // is clipped here.
      bool target = false;
      if (auto* im = o.getComponent<Image>(); im && im->isActiveAndEnabled() && im->raycastTarget) target = true;
      if (auto* ri = o.getComponent<RawImage>(); ri && ri->isActiveAndEnabled() && ri->raycastTarget) target = true;
      if (auto* tx = o.getComponent<Text>(); tx && tx->isActiveAndEnabled() && tx->raycastTarget) target = true;
      if (target && canvasRect(o).contains(p)) best = {const_cast<Object*>(&o), nullptr, -1};
      for (Object* k : o.children()) walk(*k);
    };
    walk(c->object());
  }
  return best;
}

Object* UiSystem::raycast(Vec2 screen) const { return raycastDetailed(screen).object; }

// Samples only the middle of the screen: `o` counts as covered when the topmost raycast target
// there belongs to a top-level canvas drawn later than its own. Something above that leaves the
// middle free does not count, nor does anything in the same top-level canvas.
bool UiSystem::coveredByLayerAbove(const Object& o) const {
  const Object* hit = raycast({static_cast<float>(engine_.device().screenWidth()) * 0.5f,
                               static_cast<float>(engine_.device().screenHeight()) * 0.5f});
  if (!hit) return false;
  // Nested canvases draw with their parents: compare the top-level ones.
  auto topCanvas = [this](const Object& x) {
    Canvas* c = canvasOf(x);
    while (c && c->object().parent())
      if (Canvas* up = canvasOf(*c->object().parent())) c = up;
      else break;
    return c;
  };
  const Canvas* mine = topCanvas(o);
  const Canvas* above = topCanvas(*hit);
  if (!mine || mine == above) return false;
  const std::vector<Canvas*> order = canvasesInOrder();
  const auto at = [&](const Canvas* c) { return std::find(order.begin(), order.end(), c) - order.begin(); };
  return at(above) > at(mine);
}

void UiSystem::send(Object* handler, const PointerEvent& e, int which) {
  if (!handler) return;
  // A handler may add or remove components, which would upset a loop over the live list, so the
  // receivers are gathered first. Each is checked again just before its call, because an earlier
  // handler may have destroyed it or switched it off.
  std::vector<Component*> comps;
  for (auto& c : handler->components())
    if ((c->type().moments & kMomentPointer) && c->isActiveAndEnabled()) comps.push_back(c.get());
  for (Component* c : comps) {
    if (!c->lifeToken()->alive || !c->isActiveAndEnabled()) continue;
    engine_.invoke(*c, [&] {
      if (which == 0) c->onPointerDown(e);
      else if (which == 1) c->onDrag(e);
      else c->onPointerUp(e);
    });
  }
}

// Follows one pointer from press to release through its entry in `presses_`, keyed by `id`, so the
// mouse and several touches can be down at once. Movement and release without an entry are
// ignored.
void UiSystem::pointer(int id, bool down, bool held, bool up, Vec2 position) {
  if (down) {
    Hit hit = raycastDetailed(position);
    // Returning before an entry is stored means that letting go after choosing an option does
    // nothing more.
    if (hit.dropdownOption) {
      hit.dropdownOption->setExpanded(false);
      hit.dropdownOption->setValue(hit.option);
      return;
    }
    // A press anywhere else closes open lists.
    for (auto* d : engine_.findAllComponents<Dropdown>()) d->setExpanded(false);
    PressState st;
    st.hit = hit.object;
    st.pressPosition = st.last = position;
    // The nearest clickable widget and the nearest handler are searched for separately, so they
    // may be different ancestors. A press on the text inside a button finds the button this way.
    for (Object* o = hit.object; o; o = o->parent()) {
      if (!st.button && (o->getComponent<Button>() || o->getComponent<Dropdown>())) st.button = o;
      if (!st.handler && hasPointerHandler(*o)) st.handler = o;
    }
    if (auto* b = st.button ? st.button->getComponent<Button>() : nullptr) b->pressed = b->interactable;
    PointerEvent e{id, position, {}, position, hit.object, hit.object, nullptr};
    presses_[id] = st;
    send(st.handler.get(), e, 0);
    // A tap that goes down and up within one frame continues to the release below, so its click is
    // not lost.
    if (!held && !up) return;
  }
  auto it = presses_.find(id);
  if (it == presses_.end()) return;
  PressState& st = it->second;
  // A drag is sent only when the position changed, and not in the frame of the release, whose
  // event carries the last movement itself.
  if (held && !up && (position.x != st.last.x || position.y != st.last.y)) {
    PointerEvent e{id, position, position - st.last, st.pressPosition, st.hit.get(), raycast(position), nullptr};
    st.last = position;
    send(st.handler.get(), e, 1);
  }
  if (up) {
    // Copied because `st` refers to the entry erased on the next line. Erasing before the handlers
    // run means they find this press already over.
    PressState done = st;
    presses_.erase(it);
    Object* now = raycast(position);
    PointerEvent e{id, position, position - done.last, done.pressPosition, done.hit.get(), now, nullptr};
    send(done.handler.get(), e, 2);
    if (Object* b = done.button.get()) {
      // Walking up from the object under the release lets a child count as its button. Letting go
      // elsewhere clears the pressed look without a click.
      bool over = false;
      for (Object* o = now; o; o = o->parent()) over = over || o == b;
      if (auto* button = b->getComponent<Button>()) {
        button->pressed = false;
        if (over) button->click();
      } else if (auto* d = b->getComponent<Dropdown>(); d && over && d->isActiveAndEnabled()) {
        d->setExpanded(!d->expanded);
      }
    }
  }
}

// The last active scope in draw order is the topmost, so it gets the keys. If a higher layer
// covers it, no scope gets them; the search does not fall back to a lower one.
FocusScope* UiSystem::activeScope() const {
  if (overlayUp_) return nullptr;
  FocusScope* last = nullptr;
  for (Canvas* c : canvasesInOrder()) {
    std::function<void(const Object&)> walk = [&](const Object& o) {
      if (!o.activeInHierarchy()) return;
      if (auto* f = o.getComponent<FocusScope>(); f && f->isActiveAndEnabled()) last = f;
      for (Object* k : o.children()) walk(*k);
    };
    walk(c->object());
  }
  if (last && coveredByLayerAbove(last->object())) return nullptr;
  return last;
}

std::vector<Object*> UiSystem::selectables(const Object& scope) const {
  std::vector<Object*> out;
  std::function<void(const Object&)> walk = [&](const Object& o) {
    if (!o.activeInHierarchy()) return;
    if (&o != &scope && o.getComponent<FocusScope>()) return;  // a scope of its own
    // The search does not go below a selectable widget, so a widget nested in a button is not
    // offered as a stop of its own.
    if (selectable(o)) {
      out.push_back(const_cast<Object*>(&o));
      return;
    }
    for (Object* k : o.children()) walk(*k);
  };
  walk(scope);
  return out;
}

void UiSystem::setFocus(Object* o) {
  focused_ = o;
  showFocus_ = o != nullptr;
  // The scope it belongs to has the focus now, whether or not it took the keys before.
  for (Object* p = o; p; p = p->parent())
    if (p->getComponent<FocusScope>()) {
      // Without this, `navigate` would see a change of scope and replace the focus that was just
      // set.
      scope_ = p;
      break;
    }
}

// First settles which scope has the keys, then makes sure the focused object is still selectable,
// and then acts on one thing: confirming, changing a value, or moving the focus, in that order.
void UiSystem::navigate() {
  FocusScope* scope = activeScope();
  Object* scopeObject = scope ? &scope->object() : nullptr;
  // Having no scope is a change as well. When a dialog opens over a menu, the menu's focus is
  // stored, and it is found again once the dialog has closed.
  if (scopeObject != scope_.get()) {
    // Each scope gets back the focus it had when another one took the keys.
    std::erase_if(remembered_, [&](const auto& r) { return !r.first || r.first.get() == scope_.get(); });
    // The outgoing scope's older entry was removed above, so each scope has at most one and the
    // loop below cannot pick up an outdated focus.
    if (scope_ && focused_) remembered_.emplace_back(scope_, focused_);
    scope_ = scopeObject;
    focused_ = nullptr;
    for (const auto& [s, f] : remembered_)
      if (s.get() == scopeObject) focused_ = f;
  }
  if (!scope || !scope->navigate) return;
  const std::vector<Object*> items = selectables(*scopeObject);
  if (items.empty()) return;
  auto centre = [this](const Object& o) {
    const Rect r = canvasRect(o);
    return Vec2{r.x + r.width * 0.5f, r.y + r.height * 0.5f};
  };
  // The first is the top one, then the leftmost.
  auto first = [&] {
    Object* best = items.front();
    for (Object* o : items) {
      const Vec2 a = centre(*o), b = centre(*best);
      // Centres within one unit in height count as one row. Of widgets at y 100.5 and 100, the one
      // further left wins.
      if (a.y > b.y + 1 || (std::fabs(a.y - b.y) <= 1 && a.x < b.x)) best = o;
    }
    return best;
  };
  // The focused widget may have been disabled, hidden or destroyed since the last frame. A visible
  // focus then jumps to the first widget; a hidden one is cleared.
  if (!focused_ || std::find(items.begin(), items.end(), focused_.get()) == items.end())
    focused_ = showFocus_ ? first() : nullptr;

  Input& in = engine_.input();
  auto used = [&](const NavKeys& k) {
    const bool key = in.rawKeyDown(k.key);
    if (key) in.consumeKeyPress(k.key);
    return key || in.padButtonDown(k.pad);
  };
  // All four are asked before anything is decided, so each pressed direction key is consumed even
  // though just one is acted on.
  const bool up = used(kUp), down = used(kDown), left = used(kLeft), right = used(kRight);
  bool confirm = in.padButtonDown(kConfirmPad);
  for (const char* k : kConfirmKeys)
    if (in.rawKeyDown(k)) {
      in.consumeKeyPress(k);
      confirm = true;
    }
  if (!up && !down && !left && !right && !confirm) return;
  // The pointer hides the focus without clearing it, so the first key brings it back on the same
  // widget if that is still selectable.
  if (!focused_ || !showFocus_) {
    // The first key only shows where the focus is.
    if (!focused_) focused_ = first();
    showFocus_ = true;
    return;
  }
  Object& f = *focused_;
  auto* dropdown = f.getComponent<Dropdown>();
  auto* slider = f.getComponent<Slider>();
  if (dropdown) dropdown->setExpanded(false);
  // Confirming clicks a button, and on a drop-down steps to the next option with wrap-around: with
  // three options, 2 goes to 0. Left and right below do not wrap here; they hand `setValue` the
  // neighbouring number and leave the range to it.
  if (confirm) {
    if (auto* b = f.getComponent<Button>()) b->click();
    else if (dropdown && !dropdown->options.empty())
      dropdown->setValue((dropdown->value() + 1) % static_cast<int>(dropdown->options.size()));
    return;
  }
  if ((left || right) && (slider || dropdown)) {
    const int by = right ? 1 : -1;
    if (slider) slider->stepBy(by);
    else dropdown->setValue(dropdown->value() + by);
    return;
  }
  // When several directions arrive together, up wins over down, then left, then right.
  const Vec2 dir = up ? Vec2{0, 1} : down ? Vec2{0, -1} : left ? Vec2{-1, 0} : Vec2{1, 0};
  const Vec2 from = centre(f);
  Object* best = nullptr;
  float bestScore = 0;
  for (Object* o : items) {
    if (o == &f) continue;
    const Vec2 v = centre(*o) - from;
    // `along` is the distance in the chosen direction; widgets not more than one unit ahead are
    // skipped. Sideways distance counts double in the score. Going right, a widget offset by (100,
    // 0) scores 100 and one at (80, 30) scores 80 + 60 = 140, so the first is chosen.
    const float along = v.x * dir.x + v.y * dir.y;
    if (along <= 1) continue;
    // Straight ahead beats a little nearer off to the side.
    const float score = along + 2 * std::fabs(v.x * dir.y - v.y * dir.x);
    if (!best || score < bestScore) {
      best = o;
      bestScore = score;
    }
  }
  // With nothing ahead the focus stays where it is; there is no wrap-around.
  if (best) focused_ = best;
}

void UiSystem::frameBegin() {
  Input& in = engine_.input();
  const Vec2 mouse = in.pointerPosition();
  // Hover tints follow the mouse.
  const Hit over = raycastDetailed(mouse);
  // Every button is written each frame, which also clears the hover that the keyboard focus set at
  // the end of the previous one.
  for (auto* b : engine_.findAllComponents<Button>()) {
    bool h = false;
    for (Object* o = over.object; o; o = o->parent()) h = h || o == &b->object();
    b->hovered = h;
  }
  // The wheel scrolls an open option list under the pointer, a row per notch.
  if (const float wheel = in.axis("Mouse ScrollWheel"); wheel != 0 && over.dropdownOption)
    over.dropdownOption->scrollRows(-static_cast<int>(std::lround(wheel / 0.1f)));
  // The mouse is pointer -1, and each touch follows under its own id.
  pointer(-1, in.pointerDown(0), in.pointerHeld(0), in.pointerUp(0), mouse);
  bool touched = in.pointerDown(0);
  for (const Touch& t : in.touches()) {
    // A touch counts as held in the frame it begins and no longer in the frame it ends, so its
    // last frame brings a release and no drag.
    pointer(t.id, t.phase == Touch::Phase::Began, t.phase != Touch::Phase::Ended, t.phase == Touch::Phase::Ended,
            t.position);
    touched = touched || t.phase == Touch::Phase::Began;
  }
  // The pointer works the UI by itself: the keyboard's focus hides until a key is used again.
  if (touched) showFocus_ = false;
  navigate();
  // Runs after `navigate`, so the tint follows a focus moved in this same frame.
  if (focusShown())
    if (auto* b = focused_->getComponent<Button>()) b->hovered = true;
}

// Adds an object's image, raw image and text in that order and then its children, so children
// cover their parent. The rectangle is handed down in canvas units, which saves walking up the
// parents for each object. An inactive object hides everything below it.
void UiSystem::collect(const Object& o, const Rect& parentRect, std::vector<UiDrawItem>& out,
                       std::vector<const Object*>& dropdowns) const {
  if (!o.activeInHierarchy()) return;
  const float s = scale();
  Rect r = parentRect;
  if (!o.getComponent<Canvas>() || o.parent()) {
    if (auto* ur = o.getComponent<UiRect>()) r = ur->rectIn(parentRect);
  }
  const Rect px{r.x * s, r.y * s, r.width * s, r.height * s};
  Color buttonTint = Color::white();
  if (auto* b = o.getComponent<Button>(); b && b->isActiveAndEnabled()) buttonTint = b->tint();
  if (auto* im = o.getComponent<Image>(); im && im->isActiveAndEnabled()) {
    UiDrawItem q;
    q.rect = px;
    q.color = {im->color.r * buttonTint.r, im->color.g * buttonTint.g, im->color.b * buttonTint.b,
               im->color.a * buttonTint.a};
    // An empty texture is treated like none, which makes the quad a plain colour.
    q.texture = im->texture && !im->texture->empty() ? im->texture.get() : nullptr;
    q.cornerRadius = im->cornerRadius * s;
    const float f = im->fillAmount();
    // The rectangle and the texture part shrink by the same share, so the picture is cut off and
    // not squeezed. A fill of 0.25 on a width of 200 leaves 50 pixels; with origin 1 they start
    // 150 pixels in and show the texture from 0.75 on.
    if (im->fillMethod == FillMethod::Horizontal) {
      q.rect.width *= f;
      q.uv.width = f;
      if (im->fillOrigin == 1) {
        q.rect.x = px.x + px.width * (1 - f);
        q.uv.x = 1 - f;
      }
    } else if (im->fillMethod == FillMethod::Vertical) {
      q.rect.height *= f;
      q.uv.height = f;
      if (im->fillOrigin == 1) {
        q.rect.y = px.y + px.height * (1 - f);
        q.uv.y = 1 - f;
      }
    }
    // A fill of zero adds nothing, while an image without a fill method is added whatever its
    // amount.
    if (im->fillMethod == FillMethod::None || f > 0) out.push_back(q);
  }
  if (auto* ri = o.getComponent<RawImage>(); ri && ri->isActiveAndEnabled() && ri->color.a > 0) {
    UiDrawItem q;
    q.rect = px;
    q.color = ri->color;
    q.texture = ri->texture && !ri->texture->empty() ? ri->texture.get() : nullptr;
    out.push_back(q);
  }
  if (auto* tx = o.getComponent<Text>(); tx && tx->isActiveAndEnabled() && !tx->text.empty()) {
    UiDrawItem t;
    t.kind = UiDrawItem::Kind::Text;
    t.rect = px;
    t.color = tx->color;
    t.text = tx->text;
    t.fontSize = static_cast<float>(tx->fontSize) * s;
    t.alignment = tx->alignment;
    t.bold = tx->bold;
    t.wrap = tx->wrap;
    out.push_back(t);
  }
  // Only noted here, as `drawList` adds the options after all canvases.
  if (auto* d = o.getComponent<Dropdown>(); d && d->expanded && d->isActiveAndEnabled()) dropdowns.push_back(&o);
  for (Object* k : o.children()) collect(*k, r, out, dropdowns);
}

// Items come back to front in screen pixels: the canvases, then the focus border, then the open
// option lists with their scroll bars.
std::vector<UiDrawItem> UiSystem::drawList() const {
  std::vector<UiDrawItem> out;
  const float s = scale();
  const Rect screen{0, 0, static_cast<float>(engine_.device().screenWidth()) / s,
                    static_cast<float>(engine_.device().screenHeight()) / s};
  std::vector<const Object*> dropdowns;
  for (Canvas* c : canvasesInOrder()) collect(c->object(), screen, out, dropdowns);
  if (focusShown() && focused_->activeInHierarchy()) {
    const Rect r = screenRect(*focused_);
    // Four strips lie just outside the widget. The bottom and top ones reach past both sides to
    // fill the corners, and the side ones cover only its height, so no strips overlap. At scale 2
    // the border is 5 pixels wide.
    const float b = kFocusBorder * s;
    for (const Rect& edge :
         {Rect{r.x - b, r.y - b, r.width + 2 * b, b}, Rect{r.x - b, r.y + r.height, r.width + 2 * b, b},
          Rect{r.x - b, r.y, b, r.height}, Rect{r.x + r.width, r.y, b, r.height}}) {
      UiDrawItem q;
      q.rect = edge;
      q.color = kFocusColor;
      out.push_back(q);
    }
  }
  // Open option lists go on top of everything.
  for (const Object* o : dropdowns) {
    const auto* d = o->getComponent<Dropdown>();
    std::vector<Rect> rects;
    std::vector<int> options;
    optionRects(*d, rects, options);
    for (size_t i = 0; i < rects.size(); ++i) {
      const Rect px{rects[i].x * s, rects[i].y * s, rects[i].width * s, rects[i].height * s};
      UiDrawItem bg;
      bg.rect = px;
      bg.color = options[i] == d->value() ? Color{0.85f, 0.9f, 1, 1} : Color::white();
      out.push_back(bg);
      UiDrawItem t;
      t.kind = UiDrawItem::Kind::Text;
      // The inset is taken off the width too, which keeps the right edge at the end of the row.
      t.rect = {px.x + 8 * s, px.y, px.width - 8 * s, px.height};
      t.color = Color::black();
      t.text = d->options[static_cast<size_t>(options[i])];
      t.fontSize = 14 * s;
      t.alignment = TextAnchor::MiddleLeft;
      out.push_back(t);
    }
    // A scroll bar when the list holds more than it shows.
    const int n = static_cast<int>(d->options.size());
    if (!rects.empty() && n > static_cast<int>(rects.size())) {
      const float top = std::max(rects.front().y + rects.front().height, rects.back().y + rects.back().height);
      const float bottom = std::min(rects.front().y, rects.back().y);
      const float span = (top - bottom) * s;
      // The bar's length is the share of options shown, and its offset from the top is the share
      // scrolled past. With 20 options, 5 rows and `firstVisible` 5, both are 0.25: on a list 130
      // units high the bar is 32.5 long and starts 32.5 below the top.
      const float shown = static_cast<float>(rects.size()) / static_cast<float>(n);
      const float from = static_cast<float>(d->firstVisible) / static_cast<float>(n);
      UiDrawItem bar;
      bar.rect = {(rects.front().x + rects.front().width - 5) * s, top * s - span * (from + shown), 4 * s,
                  span * shown};
      bar.color = {0.45f, 0.5f, 0.58f, 1};
      bar.cornerRadius = 2 * s;
      out.push_back(bar);
    }
  }
  return out;
}

}  // namespace engine

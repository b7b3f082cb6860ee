/*
 * Draws the ad network's dialogs, interstitial and banners with the engine's UI objects and sends
 * the player's presses back. The show functions fill layers that were built in advance and keep
 * the callbacks they are given. A click runs from a button through AdOverlayControls on the root
 * object to answer, close, click or tapBanner, and keys press the same buttons, so both take one
 * path. showing_ says which presentation is up, and dismiss clears it together with the stored
 * callbacks. The engine may destroy the objects at a scene change, so the references are tested
 * and the tree is rebuilt when a main part is gone.
 */
#include "game/ads/ad_overlay.h"

#include <cmath>
#include <string>
#include <utility>

#include "engine/ui/event_binding.h"

namespace game {

namespace {

using engine::Color;
using engine::Object;
using engine::TextAnchor;
using engine::Vec2;

// Takes channels from 0 to 255 and scales them to 0 to 1, so an alpha of 200 becomes about 0.78.
// Nothing is clamped.
constexpr Color rgb(int r, int g, int b, int a = 255) {
  return {static_cast<float>(r) / 255.0f, static_cast<float>(g) / 255.0f, static_cast<float>(b) / 255.0f,
          static_cast<float>(a) / 255.0f};
}

constexpr Color kBackdrop = rgb(5, 8, 12, 200);
constexpr Color kDialog = rgb(27, 40, 54);
constexpr Color kAccent = rgb(232, 84, 43);
constexpr Color kMuted = rgb(58, 71, 87);
constexpr Color kLight = rgb(242, 245, 248);
constexpr Color kSoft = rgb(201, 211, 222);
constexpr Color kMarker = rgb(242, 201, 76);
constexpr Color kCardBackdrop = rgb(11, 15, 20, 245);
constexpr Color kCard = rgb(47, 111, 159);
constexpr Color kBanner = rgb(244, 241, 232);
constexpr Color kBannerText = rgb(27, 40, 54);

// Where an element sits in its parent, in canvas units.
struct Place {
  Vec2 anchorMin, anchorMax, pivot, position, size;
};

// The anchors span the whole parent, so size is a difference from the parent's size and not a size
// of its own. An inset of {40, 40} gives {-80, -80}, which leaves 40 units free on each side.
Place filling(Vec2 inset = {0, 0}) { return {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-2 * inset.x, -2 * inset.y}}; }
// Anchored at one point of the parent, with the pivot at the same point of the element.
Place pinned(Vec2 anchor, Vec2 position, Vec2 size) { return {anchor, anchor, anchor, position, size}; }

Object* element(engine::Engine& e, Object* parent, const std::string& name, const Place& p) {
  Object* o = e.createObject(name, parent);
  auto* r = o->addComponent<engine::UiRect>();
  r->anchorMin = p.anchorMin;
  r->anchorMax = p.anchorMax;
  r->pivot = p.pivot;
  r->anchoredPosition = p.position;
  r->sizeDelta = p.size;
  return o;
}

engine::Image* image(Object* o, Color color, float cornerRadius = 0) {
  auto* im = o->addComponent<engine::Image>();
  im->color = color;
  im->cornerRadius = cornerRadius;
  return im;
}

engine::Text* text(Object* o, std::string s, int size, Color color, TextAnchor alignment, bool bold = false) {
  auto* t = o->addComponent<engine::Text>();
  t->text = std::move(s);
  t->fontSize = size;
  t->color = color;
  t->alignment = alignment;
  t->bold = bold;
  return t;
}

// The binding finds its method by name, so the string must match one that
// AdOverlayControls::describe registers. The target must be the object that carries the controls,
// which is the overlay's root.
engine::EventBinding handler(Object* target, const std::string& method) {
  engine::EventBinding b;
  b.target = target;
  b.component = target->engine().types().ensure<AdOverlayControls>().name;
  b.method = method;
  return b;
}

engine::Button* button(Object* o, engine::EventBinding binding) {
  auto* b = o->addComponent<engine::Button>();
  b->onClick.push_back(std::move(binding));
  return b;
}

// A button with a centred label on a rounded plate.
struct LabelledButton {
  engine::Button* button;
  engine::Image* plate;
  engine::Text* label;
};

// The label starts empty; openDialog writes the text and sets the plate's colour every time a
// dialog opens.
LabelledButton labelledButton(engine::Engine& e, Object* parent, const std::string& name, const Place& p,
                              engine::EventBinding binding, int fontSize) {
  Object* o = element(e, parent, name, p);
  LabelledButton out;
  out.plate = image(o, kAccent, 12);
  out.button = button(o, std::move(binding));
  out.label = text(element(e, o, "Label", filling()), "", fontSize, kLight, TextAnchor::MiddleCenter, true);
  return out;
}

// The small "Ad" badge that every ad carries.
void marker(engine::Engine& e, Object* parent, const Place& p, int fontSize) {
  Object* m = element(e, parent, "Marker", p);
  image(m, kMarker, 4);
  text(element(e, m, "Label", filling()), "Ad", fontSize, rgb(20, 20, 20), TextAnchor::MiddleCenter, true);
}

}  // namespace

// References into the one form that both the consent and the privacy-options dialog use. build
// fills them again after a rebuild, so nothing should hold on to the raw pointers.
struct AdOverlay::Dialog {
  engine::Ref<Object> layer;
  engine::Ref<engine::Text> title;
  engine::Ref<engine::Text> message;
  engine::Ref<engine::Button> accept;
  engine::Ref<engine::Image> acceptPlate;
  engine::Ref<engine::Text> acceptLabel;
  engine::Ref<engine::Button> decline;
  engine::Ref<engine::Image> declinePlate;
  engine::Ref<engine::Text> declineLabel;
};

// References to the parts of the interstitial that change from ad to ad or during the countdown.
// layer is the full-screen backdrop, so switching it off hides the card, the countdown and the
// close control together.
struct AdOverlay::Card {
  engine::Ref<Object> layer;
  engine::Ref<engine::Text> headline;
  engine::Ref<engine::Text> body;
  engine::Ref<engine::Text> unit;
  engine::Ref<engine::Text> countdown;
  engine::Ref<engine::Button> close;
};

// Like the other handlers here, it does nothing once the overlay is gone, because the overlay's
// destructor sets the pointer to null.
void AdOverlayControls::Accept() {
  if (overlay) overlay->answer(true);
}
void AdOverlayControls::Decline() {
  if (overlay) overlay->answer(false);
}
void AdOverlayControls::CloseAd() {
  if (overlay) overlay->close();
}
void AdOverlayControls::ClickAd() {
  if (overlay) overlay->click();
}
void AdOverlayControls::TapBanner(int index) {
  if (overlay) overlay->tapBanner(index);
}

AdOverlay::AdOverlay(engine::Engine& engine, sdk::ads::AdNetwork& network)
    : engine_(engine), network_(network), dialog_(std::make_unique<Dialog>()), card_(std::make_unique<Card>()) {
  build();
}

// The objects belong to the engine's scenes and go with them.
AdOverlay::~AdOverlay() {
  // The buttons can outlive this overlay, and a click on one would otherwise reach a dead pointer.
  if (Object* r = root_.get())
    if (auto* c = r->getComponent<AdOverlayControls>()) c->overlay = nullptr;
}

void AdOverlay::ensureBuilt() {
  // If one of these four is missing, the whole tree is built anew, because the parts refer to each
  // other through the root.
  if (!root_ || !dialog_->layer || !card_->layer || !banners_) build();
}

// Creates the whole tree and points dialog_ and card_ at the new parts. An old root goes first,
// and the banner pool is emptied with it because its elements were children of that root. Both
// full-screen layers start switched off.
void AdOverlay::build() {
  if (Object* old = root_.get()) engine_.destroyImmediate(old);
  bannerPool_.clear();
  engine::Engine& e = engine_;
  Object* root = e.createObject("AdOverlay");
  root_ = root;
  root->addComponent<engine::Canvas>()->sortOrder = kSortOrder;
  root->addComponent<AdOverlayControls>()->overlay = this;
  e.keepAcrossLoads(root);

  // Banners first, so that a dialog or an interstitial covers them.
  banners_ = element(e, root, "Banners", filling());

  Object* form = element(e, root, "Form", filling());
  image(form, kBackdrop);
  Object* box = element(e, form, "Box", pinned({0.5f, 0.5f}, {0, 0}, {560, 300}));
  image(box, kDialog, 16);
  Dialog& d = *dialog_;
  d.layer = form;
  d.title = text(element(e, box, "Title", pinned({0.5f, 1}, {0, -20}, {510, 40})), "", 26, kLight,
                 TextAnchor::MiddleCenter, true);
  d.message =
      text(element(e, box, "Message", pinned({0.5f, 1}, {0, -70}, {510, 130})), "", 16, kSoft, TextAnchor::UpperLeft);
  // Both buttons are 220 wide and centred 120 to either side of the middle, so Accept covers 10 to
  // 230 and Decline -230 to -10, with a gap of 20 between them.
  LabelledButton accept =
      labelledButton(e, box, "Accept", pinned({0.5f, 0}, {120, 34}, {220, 48}), handler(root, "Accept"), 18);
  LabelledButton decline =
      labelledButton(e, box, "Decline", pinned({0.5f, 0}, {-120, 34}, {220, 48}), handler(root, "Decline"), 18);
  d.accept = accept.button;
  d.acceptPlate = accept.plate;
  d.acceptLabel = accept.label;
  d.decline = decline.button;
  d.declinePlate = decline.plate;
  d.declineLabel = decline.label;
  text(element(e, box, "Hint", pinned({0.5f, 0}, {0, 8}, {510, 18})), "Enter: accept    Esc: decline", 12, kSoft,
       TextAnchor::MiddleCenter);
  form->setActive(false);

  Object* full = element(e, root, "Interstitial", filling());
  image(full, kCardBackdrop);
  Object* cardObject = element(e, full, "Card", filling({40, 40}));
  image(cardObject, kCard, 18);
  // The whole card counts as a click on the ad, so anything placed on it that should not do so
  // needs its own button above it.
  button(cardObject, handler(root, "ClickAd"));
  marker(e, cardObject, pinned({0, 1}, {16, -16}, {44, 24}), 14);
  Card& c = *card_;
  c.layer = full;
  c.headline = text(element(e, cardObject, "Headline", pinned({0.5f, 0.5f}, {0, 40}, {560, 60})), "", 40, kLight,
                    TextAnchor::MiddleCenter, true);
  c.body = text(element(e, cardObject, "Body", pinned({0.5f, 0.5f}, {0, -24}, {560, 60})), "", 18, kSoft,
                TextAnchor::MiddleCenter);
  c.unit = text(element(e, cardObject, "Unit", pinned({0.5f, 0}, {0, 14}, {600, 20})), "", 12, kSoft,
                TextAnchor::MiddleCenter);
  c.countdown = text(element(e, full, "Countdown", pinned({1, 1}, {-12, -8}, {140, 28})), "", 16, kLight,
                     TextAnchor::MiddleRight, true);
  // A child of the backdrop, created after the card, so that it lies above the card and a press on
  // it closes the ad instead of clicking it.
  Object* closeObject = element(e, full, "Close", pinned({1, 1}, {-6, -6}, {32, 32}));
  image(closeObject, kLight, 16);
  c.close = button(closeObject, handler(root, "CloseAd"));
  text(element(e, closeObject, "Label", filling()), "\u00d7", 24, rgb(20, 20, 20), TextAnchor::MiddleCenter, true);
  full->setActive(false);
}

void AdOverlay::closeDropdowns() {
  // An open option list draws above every canvas; it must not sit on top of a modal dialog.
  for (auto* d : engine_.findAllComponents<engine::Dropdown>()) d->expanded = false;
}

// Shared by both dialog kinds. It writes texts, colours and the callback before the layer is
// switched on, so no text of an earlier dialog shows. markAccept and markDecline put a check mark
// before the label of the choice now in force.
void AdOverlay::openDialog(const std::string& title, const std::string& message, const std::string& acceptLabel,
                           const std::string& declineLabel, bool markAccept, bool markDecline,
                           std::function<void(bool)> answer, sdk::ads::Presentation kind) {
  ensureBuilt();
  closeDropdowns();
  Dialog& d = *dialog_;
  d.title->text = title;
  d.message->text = message;
  d.acceptLabel->text = markAccept ? "\u2713 " + acceptLabel : acceptLabel;
  d.declineLabel->text = markDecline ? "\u2713 " + declineLabel : declineLabel;
  d.acceptPlate->color = kAccent;
  d.declinePlate->color = kMuted;
  formAnswer_ = std::move(answer);
  showing_ = kind;
  d.layer->setActive(true);
}

void AdOverlay::showConsentForm(const sdk::ads::ConsentFormView& form, std::function<void(bool accepted)> answer) {
  openDialog(form.title, form.message, form.acceptLabel, form.declineLabel, false, false, std::move(answer),
             sdk::ads::Presentation::ConsentForm);
}

void AdOverlay::showPrivacyOptionsForm(const sdk::ads::PrivacyOptionsFormView& form,
                                       std::function<void(bool consentGiven)> answer) {
  // Exactly one button gets the check mark: the consent label when consent is given now, otherwise
  // the withdraw label.
  openDialog(form.title, form.message, form.consentLabel, form.withdrawLabel, form.consentGiven, !form.consentGiven,
             std::move(answer), sdk::ads::Presentation::PrivacyOptionsForm);
}

// Keeps the view, not only its texts, because the remaining seconds are read from it while the ad
// is up. Without a view the texts are empty and the close control stays hidden.
void AdOverlay::showInterstitial(std::shared_ptr<const sdk::ads::InterstitialView> view,
                                 sdk::ads::InterstitialControls controls) {
  ensureBuilt();
  closeDropdowns();
  view_ = std::move(view);
  controls_ = std::move(controls);
  showing_ = sdk::ads::Presentation::Interstitial;
  Card& c = *card_;
  c.headline->text = view_ ? view_->headline : "";
  c.body->text = view_ ? view_->body : "";
  c.unit->text = view_ ? view_->unitId + "  \u00b7  " + view_->adapterName : "";
  c.layer->setActive(true);
  // Sets the close control and the countdown at once; they would otherwise show the state of the
  // previous interstitial until the next refresh.
  refreshCountdown();
}

// Takes down one kind of presentation and drops its callbacks. Calling it for something that is
// not up does no harm, and missing layers are skipped without a rebuild.
void AdOverlay::dismiss(sdk::ads::Presentation what) {
  if (what == sdk::ads::Presentation::Interstitial) {
    view_.reset();
    controls_ = {};
    if (card_->layer) card_->layer->setActive(false);
  } else {
    formAnswer_ = nullptr;
    if (dialog_->layer) dialog_->layer->setActive(false);
  }
  // Dismissing one kind must not clear the mark of another that is showing, such as an
  // interstitial while a consent form is dismissed.
  if (showing_ == what) showing_.reset();
}

void AdOverlay::answer(bool accepted) {
  // Empty when no dialog waits for an answer, so a second press after the first was handled has no
  // effect.
  if (!formAnswer_) return;
  // The network takes the dialog down from inside this call, which clears formAnswer_.
  const auto respond = formAnswer_;
  // Runs the local copy: clearing formAnswer_ during its own call would destroy the function while
  // it is still running.
  respond(accepted);
}

// Asks the view again whether closing is allowed, so a press that arrives while the countdown runs
// is ignored. The callback is copied first for the same reason as in answer, since dismiss resets
// controls_.
void AdOverlay::close() {
  if (!controls_.close || !view_ || !view_->canClose()) return;
  const auto closeNow = controls_.close;
  closeNow();
}

void AdOverlay::click() {
  if (!controls_.click) return;
  const auto clickNow = controls_.click;
  clickNow();
}

// Turns an element's index into a screen position, because the network takes taps by position. The
// list is fetched anew and may have become shorter since the element was drawn, hence the range
// check. A banner at x 100 with width 320 is tapped at 260, its middle.
void AdOverlay::tapBanner(int index) {
  const sdk::ads::ScreenSize screen{engine_.device().screenWidth(), engine_.device().screenHeight()};
  const auto list = network_.banners(screen);
  if (index < 0 || static_cast<size_t>(index) >= list.size()) return;
  const sdk::ads::PixelRect& r = list[static_cast<size_t>(index)].rect;
  network_.tapBannerAt(screen, r.x + r.width / 2, r.y + r.height / 2);
}

// Clicks the real button instead of calling answer, so that an inactive or disabled button refuses
// a key press just as it refuses the pointer.
bool AdOverlay::pressFormButton(bool accept) {
  // An empty showing_ differs from both values, so this also returns when nothing is up.
  if (showing_ != sdk::ads::Presentation::ConsentForm && showing_ != sdk::ads::Presentation::PrivacyOptionsForm)
    return false;
  ensureBuilt();
  engine::Button* b = accept ? dialog_->accept.get() : dialog_->decline.get();
  if (!b || !b->isActiveAndEnabled()) return false;
  b->click();
  return true;
}

bool AdOverlay::pressClose() {
  if (showing_ != sdk::ads::Presentation::Interstitial || !view_ || !view_->canClose()) return false;
  ensureBuilt();
  // The countdown may have ended since the last refresh, which leaves the close button still
  // inactive; this switches it on before the test below.
  refreshCountdown();
  engine::Button* b = card_->close.get();
  if (!b || !b->isActiveAndEnabled()) return false;
  b->click();
  return true;
}

// Needs the network's update to have run in this frame. Enter is tested before Escape, so it wins
// when both go down together. An interstitial reacts to Enter only, and only once it can be
// closed.
void AdOverlay::refresh() {
  ensureBuilt();
  // The physical keys: the player's rebinding of the ride's keys must not lock them out here.
  engine::Input& in = engine_.input();
  if (showing_ == sdk::ads::Presentation::ConsentForm || showing_ == sdk::ads::Presentation::PrivacyOptionsForm) {
    if (in.rawKeyDown("return") || in.rawKeyDown("enter")) pressFormButton(true);
    else if (in.rawKeyDown("escape")) pressFormButton(false);
  } else if (showing_ == sdk::ads::Presentation::Interstitial) {
    refreshCountdown();
    if (in.rawKeyDown("return") || in.rawKeyDown("enter")) pressClose();
  }
  refreshBanners();
}

void AdOverlay::refreshCountdown() {
  Card& c = *card_;
  const bool canClose = view_ && view_->canClose();
  c.close->object().setActive(canClose);
  c.countdown->object().setActive(!canClose);
  if (!canClose && view_) {
    const int seconds = static_cast<int>(std::ceil(view_->remainingCloseSeconds));
    c.countdown->text = "Close (" + std::to_string(seconds) + ")";
  }
}

// Grows the pool until it holds the wanted index and then reuses the elements. Each button carries
// its own index as the argument for TapBanner, so element i must keep showing entry i of the
// network's list. The result is null if the engine has destroyed that object.
Object* AdOverlay::bannerElement(size_t index) {
  while (bannerPool_.size() <= index) {
    const size_t i = bannerPool_.size();
    Object* o = element(engine_, banners_.get(), "Banner" + std::to_string(i), pinned({0, 0}, {0, 0}, {0, 0}));
    image(o, kBanner);
    engine::EventBinding tap = handler(root_.get(), "TapBanner");
    tap.hasArg = true;
    tap.arg.kind = engine::ArgKind::Int;
    tap.arg.integer = static_cast<int>(i);
    button(o, std::move(tap));
    marker(engine_, o, pinned({0, 0.5f}, {6, 0}, {26, 16}), 10);
    text(element(engine_, o, "Headline", filling()), "", 14, kBannerText, TextAnchor::MiddleCenter, true);
    bannerPool_.push_back(o);
  }
  return bannerPool_[index].get();
}

// Matches the pooled elements to the network's list by index. The rectangles are in screen pixels
// and the elements in canvas units, so every position and size is divided by the canvas scale.
void AdOverlay::refreshBanners() {
  const int w = engine_.device().screenWidth();
  const int h = engine_.device().screenHeight();
  const auto list = network_.banners({w, h});
  const float scale = engine::Canvas::scaleFor(static_cast<float>(w), static_cast<float>(h));
  for (size_t i = 0; i < list.size(); ++i) {
    const sdk::ads::BannerPlacement& b = list[i];
    Object* o = bannerElement(i);
    if (!o) continue;
    o->setActive(b.visible);
    if (!b.visible) continue;
    // The network measures from the top left with y down; the UI from the bottom left with y up.
    auto* r = o->getComponent<engine::UiRect>();
    // With a screen height of 1080, a banner at y 10 with height 50 and a scale of 2, the lower
    // edge is at (1080 - 10 - 50) / 2 = 510 units from the bottom.
    r->anchoredPosition = {static_cast<float>(b.rect.x) / scale,
                           static_cast<float>(h - b.rect.y - b.rect.height) / scale};
    r->sizeDelta = {static_cast<float>(b.rect.width) / scale, static_cast<float>(b.rect.height) / scale};
    if (Object* headline = o->findChild("Headline")) headline->getComponent<engine::Text>()->text = b.headline;
  }
  // Elements beyond the end of the list are hidden and kept for later banners.
  for (size_t i = list.size(); i < bannerPool_.size(); ++i)
    if (Object* o = bannerPool_[i].get()) o->setActive(false);
}

}  // namespace game

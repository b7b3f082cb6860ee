#include "game/houseads/call.h"

#include "game/houseads/ads.h"

namespace game {

bool Call::setReady(const Ads& ads) const { return isBackAd ? ads.backReady() : ads.fronadReady(); }

float Call::setCompletionTime(const Ads& ads) const {
  return isBackAd ? ads.backAdLastUpate() : ads.frontAdLastUpate();
}

void Call::onCreate() {
  adTex_ = object().getComponent<engine::RawImage>();
  if (!adTex_) {
    engine().log().error("Call on " + object().path() + ": the object has no RawImage to show its banner on");
    return;
  }
  // The empty image element stays invisible until a banner arrives.
  if (!shown_) adTex_->color = engine::Color::clear();
}

void Call::onStart() {
  if (!shown_) texLoadingFunc();
}

void Call::onFrame() {
  if (!shown_) texLoadingFunc();
  const Ads* ads = Ads::Instance(engine());
  if (ads && timeOfUpdate_ <= setCompletionTime(*ads)) {
    timeOfUpdate_ = engine().time().gameTime();
    shown_ = false;
  }
}

void Call::texLoadingFunc() {
  const Ads* ads = Ads::Instance(engine());
  if (!ads || !adTex_ || !setReady(*ads)) return;
  std::shared_ptr<engine::Texture> texture = ads->GetAdTexture(Slot_Number, isBackAd);
  if (!texture) return;
  adTex_->texture = std::move(texture);
  shown_ = true;
  adTex_->color = engine::Color::white();
}

void Call::FncBtnPress() {
  // A view that shows no banner (its image failed or was refused) is transparent, and a tap on
  // an invisible view must not open a store page.
  if (!shown_) return;
  const Ads* ads = Ads::Instance(engine());
  if (!ads || !setReady(*ads)) return;
  const std::string url = ads->GetAdURL(Slot_Number, isBackAd);
  if (!url.empty()) engine().device().openUrl(url);
}

}  // namespace game

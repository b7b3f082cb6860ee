#pragma once
// What the ad network puts on screen, built from the engine's own UI: the consent and
// privacy-options dialogs, the interstitial's full-screen card with its close control, and the
// banners. Everything sits on one canvas above every scene's UI and survives scene loads; while a
// dialog or an interstitial is up, its full-screen backdrop takes every pointer hit, so the UI
// below cannot be pressed. Headless runs build the same objects; they are simply not drawn.
//
// Layout (paths from the root object "AdOverlay"):
//   Banners/Banner0 …           one element per banner of the network, at its rectangle
//   Form/Box/{Title, Message, Accept, Decline, Hint}
//   Interstitial/{Card/{Marker, Headline, Body, Unit}, Countdown, Close}

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "engine/core/engine.h"
#include "engine/ui/widgets.h"
#include "sdk/ads/ad_network.h"
#include "sdk/ads/form_presenter.h"

namespace game {

class AdOverlay;

// The handlers the overlay's buttons are bound to, so that clicks arrive through the normal UI.
class AdOverlayControls : public engine::Component {
 public:
  static void describe(engine::TypeBuilder<AdOverlayControls>& t) {
    t.method("Accept", &AdOverlayControls::Accept)
        .method("Decline", &AdOverlayControls::Decline)
        .method("CloseAd", &AdOverlayControls::CloseAd)
        .method("ClickAd", &AdOverlayControls::ClickAd)
        .method("TapBanner", &AdOverlayControls::TapBanner);
  }
  void Accept();
  void Decline();
  void CloseAd();
  void ClickAd();
  void TapBanner(int index);

  AdOverlay* overlay = nullptr;
};

class AdOverlay : public sdk::ads::FormPresenter {
 public:
  static constexpr int kSortOrder = 1000;

  AdOverlay(engine::Engine& engine, sdk::ads::AdNetwork& network);
  ~AdOverlay() override;
  AdOverlay(const AdOverlay&) = delete;
  AdOverlay& operator=(const AdOverlay&) = delete;

  void showConsentForm(const sdk::ads::ConsentFormView& form, std::function<void(bool accepted)> answer) override;
  void showPrivacyOptionsForm(const sdk::ads::PrivacyOptionsFormView& form,
                              std::function<void(bool consentGiven)> answer) override;
  void showInterstitial(std::shared_ptr<const sdk::ads::InterstitialView> view,
                        sdk::ads::InterstitialControls controls) override;
  void dismiss(sdk::ads::Presentation what) override;

  // Once a frame, after the network's update: Enter and Escape on an open dialog, the close
  // countdown, and the banners at their places.
  void refresh();

  std::optional<sdk::ads::Presentation> showing() const { return showing_; }
  // Presses the dialog's accept or decline button, as a player would; false when none is open.
  bool pressFormButton(bool accept);
  // Presses the interstitial's close control; false when none is up or its countdown still runs.
  bool pressClose();

  engine::Object* root() const { return root_.get(); }

 private:
  friend class AdOverlayControls;
  struct Dialog;
  struct Card;

  void build();
  void ensureBuilt();
  void openDialog(const std::string& title, const std::string& message, const std::string& acceptLabel,
                  const std::string& declineLabel, bool markAccept, bool markDecline, std::function<void(bool)> answer,
                  sdk::ads::Presentation kind);
  void answer(bool accepted);
  void close();
  void click();
  void tapBanner(int index);
  void refreshCountdown();
  void refreshBanners();
  engine::Object* bannerElement(size_t index);
  void closeDropdowns();

  engine::Engine& engine_;
  sdk::ads::AdNetwork& network_;
  engine::Ref<engine::Object> root_;
  engine::Ref<engine::Object> banners_;
  std::vector<engine::Ref<engine::Object>> bannerPool_;
  std::unique_ptr<Dialog> dialog_;
  std::unique_ptr<Card> card_;

  std::optional<sdk::ads::Presentation> showing_;
  std::function<void(bool)> formAnswer_;
  std::shared_ptr<const sdk::ads::InterstitialView> view_;
  sdk::ads::InterstitialControls controls_;
};

}  // namespace game

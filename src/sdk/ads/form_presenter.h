#pragma once
// What the ad network puts on screen and the interface through which the app draws it. The
// network decides when a consent dialog or an interstitial is up; the app's UI draws it and
// reports the player's answer. Banners are not pushed: the app lists them each frame
// (AdNetwork::banners) and draws them at their rectangles.

#include <functional>
#include <memory>
#include <string>

#include "sdk/ads/ad_size.h"

namespace sdk::ads {

enum class Presentation { ConsentForm, PrivacyOptionsForm, Interstitial };

struct ConsentFormView {
  std::string title;
  std::string message;
  std::string acceptLabel;
  std::string declineLabel;
};

struct PrivacyOptionsFormView {
  std::string title;
  std::string message;
  std::string consentLabel;   // gives (or gives again) consent
  std::string withdrawLabel;  // withdraws it
  bool consentGiven = false;  // the player's current answer, to mark the matching button
};

// The full-screen overlay of a shown interstitial. The network updates the countdown every frame
// while the overlay is up, so the UI can read it each time it draws.
struct InterstitialView {
  std::string unitId;
  std::string headline;  // "Test ad" for the test units
  std::string body;
  std::string adapterName;
  std::string responseId;
  double closeDelaySeconds = 0;
  double remainingCloseSeconds = 0;

  bool canClose() const { return remainingCloseSeconds <= 0; }
};

struct InterstitialControls {
  std::function<void()> close;  // the close control; ignored while the countdown runs
  std::function<void()> click;  // the player tapped the ad
};

// A banner as the app draws it this frame.
struct BannerPlacement {
  std::string unitId;
  std::string headline;
  PixelRect rect;
  bool loaded = false;
  bool visible = false;  // loaded, not hidden and not destroyed
};

// Implemented by the app. Each show is followed by exactly one dismiss of the same kind, whichever
// way it ended: through the function handed to the presenter, through AdNetwork's programmatic
// answer or close, or because a form was replaced. dismiss may come from inside the presenter's own
// call to answer or close. Only one presentation is up at a time. The presenter must outlive the
// network or be cleared with AdNetwork::setFormPresenter(nullptr) first.
class FormPresenter {
 public:
  virtual ~FormPresenter() = default;

  // A modal dialog with accept and decline. Calling answer after the form ended does nothing.
  virtual void showConsentForm(const ConsentFormView& form, std::function<void(bool accepted)> answer) = 0;
  // A modal dialog where the player gives or withdraws consent.
  virtual void showPrivacyOptionsForm(const PrivacyOptionsFormView& form,
                                      std::function<void(bool consentGiven)> answer) = 0;
  // A full-screen overlay; show the close control once view->canClose(), with the countdown before.
  virtual void showInterstitial(std::shared_ptr<const InterstitialView> view, InterstitialControls controls) = 0;
  virtual void dismiss(Presentation what) = 0;
};

}  // namespace sdk::ads

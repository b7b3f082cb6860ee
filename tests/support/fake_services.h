#pragma once
// Test doubles of the ad service, the consent module and the house-ad service.

#include <memory>
#include <optional>
#include <string>

#include "engine/core/engine.h"
#include "game/ads/ad_service.h"
#include "game/houseads/house_ad_service.h"

namespace testing_support {

class FakeAdService : public game::AdService {
 public:
  bool ready = false;
  int shows = 0, requests = 0;
  bool IsInterstitialLoaded() override { return ready; }
  void RequestInterstitial() override { ++requests; }
  void ShowInterstitial() override {
    if (!ready) return;
    ++shows;
    ready = false;  // a shown ad is no longer ready
  }
};

class FakeConsent : public game::ConsentModule {
 public:
  PrivacyOptions status = PrivacyOptions::Unknown;
  std::optional<std::string> formError;
  int formsShown = 0;
  PrivacyOptions privacyOptionsRequirementStatus() override { return status; }
  void showPrivacyOptionsForm(std::function<void(std::optional<std::string>)> done) override {
    ++formsShown;
    done(formError);
  }
};

class FakeHouseAds : public game::HouseAdService {
 public:
  int resets = 0;
  void ResetMainBanners() override { ++resets; }
};

// Installs the doubles as the engine's single instances for as long as it lives.
struct FakeServices {
  FakeAdService ads;
  FakeConsent consent;
  FakeHouseAds houseAds;
  std::shared_ptr<engine::LifeToken> life = std::make_shared<engine::LifeToken>();
  void install(engine::Engine& e) {
    e.setInstance<game::AdService>(&ads, life);
    e.setInstance<game::ConsentModule>(&consent, life);
    e.setInstance<game::HouseAdService>(&houseAds, life);
  }
  ~FakeServices() { life->alive = false; }
};

}  // namespace testing_support

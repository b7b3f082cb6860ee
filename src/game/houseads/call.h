#pragma once
// A house-ad slot view: shows one banner of the house-ad service on the raw image of its object
// and opens the banner's store page when the object's button is clicked (bind its onClick to
// Call.FncBtnPress). It stays transparent until its set is ready and follows every new set; a
// tap does nothing while it shows no banner.

#include "engine/core/engine.h"
#include "engine/ui/widgets.h"

namespace game {

class Ads;

class Call : public engine::Component {
 public:
  // Banner number in its set, from 1.
  int Slot_Number = 1;
  // A back-screen banner; otherwise a main banner.
  bool isBackAd = false;

  static void describe(engine::TypeBuilder<Call>& t) {
    t.field("Slot_Number", &Call::Slot_Number)
        .field("isBackAd", &Call::isBackAd)
        .property("adTex", &Call::adTex)
        .property("shown", &Call::shown)
        .property("timeOfUpdate", &Call::timeOfUpdate)
        .method("FncBtnPress", &Call::FncBtnPress);
  }

  void onCreate() override;
  void onStart() override;
  void onFrame() override;
  void FncBtnPress();

  engine::RawImage* adTex() const { return adTex_.get(); }
  bool shown() const { return shown_; }
  float timeOfUpdate() const { return timeOfUpdate_; }

 private:
  void texLoadingFunc();
  bool setReady(const Ads& ads) const;
  float setCompletionTime(const Ads& ads) const;

  engine::Ref<engine::RawImage> adTex_;
  bool shown_ = false;
  float timeOfUpdate_ = 0;
};

}  // namespace game

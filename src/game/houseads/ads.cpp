/*
 * Loads two feeds, picks the banners to show and holds their links and textures for the getters.
 * onStart lists the installed apps, then starts one sequence per feed; each fetches and checks its
 * tree, selects entries, loads images and sets its ready flag last. The trees are kept, so a reset
 * repeats the selection without fetching the feed. If installed apps leave too little to show, a
 * sequence starts itself once more with them allowed and ends. The lists are appended to, so a
 * reset must clear them first.
 */
#include "game/houseads/ads.h"

#include <algorithm>

#include "engine/core/progress_store.h"
#include "engine/core/text.h"
#include "game/houseads/house_ad_feed.h"
#include "game/houseads/load_jar_class.h"
#include "game/houseads/pkg_inputs.h"
#include "game/houseads/url_text.h"

namespace game {

namespace {

using engine::trimmed;

// Slots count from 1 but the stored keys from 0: slot 1 uses "IAS_ADSlot_0".
std::string counterKey(int slot) { return "IAS_ADSlot_" + std::to_string(slot - 1); }

}  // namespace

Ads* Ads::Instance(engine::Engine& engine) { return engine.instance<Ads>(); }

void Ads::onCreate() {
  engine().setInstance<Ads>(this, lifeToken());
  engine().setInstance<HouseAdService>(this, lifeToken());
}

std::string Ads::embeddedFeedUrl(const std::string& fileName) const {
  return fileUrl(engine().assetDir() / "feeds" / fileName);
}

void Ads::onStart() {
  if (frontURL.empty()) frontURL = engine().settings().text("frontURL", "");
  if (frontURL.empty()) frontURL = embeddedFeedUrl("Main.json");
  if (bacURL.empty()) bacURL = engine().settings().text("bacURL", "");
  if (bacURL.empty()) bacURL = embeddedFeedUrl("Backpress.json");
  // Must come before the two sequences, which both filter their entries against this list.
  UpdateInstalledPackages();
  startSequence(getFrontAds({}));
  startSequence(getBackScreenAds(false));
}

engine::Downloader& Ads::downloader() {
  if (!downloader_) downloader_ = std::make_unique<engine::Downloader>();
  return *downloader_;
}

void Ads::UpdateInstalledPackages() {
  InstalledApps_.clear();
  const std::string answers[] = {LoadJarClass::FetchAllPackages(engine(), "com.tarnwick."),
                                 LoadJarClass::FetchAllPackages(engine(), "com.abc.")};
  for (std::string list : answers) {
    if (list.empty()) continue;
    list = trimmed(list);
    // The plug-in ends its list with a separator; an answer without one loses its last character.
    if (!list.empty()) list.pop_back();
    // Splits at commas: "com.abc.one,com.abc.two," has lost its last comma above and gives two
    // names. The last name has no comma after it, so the list's size serves as its end and start
    // then passes the size, which ends the loop. Empty pieces are skipped, since an empty name
    // would be found in every ad URL.
    size_t start = 0;
    while (start <= list.size()) {
      const size_t comma = std::min(list.find(',', start), list.size());
      if (comma > start) InstalledApps_.push_back(trimmed(list.substr(start, comma - start)));
      start = comma + 1;
    }
  }
}

bool Ads::installed(const std::string& adurl) const {
  return std::any_of(InstalledApps_.begin(), InstalledApps_.end(),
                     [&](const std::string& name) { return adurl.find(name) != std::string::npos; });
}

bool Ads::isAd(int slot) const {
  const bool switches[] = {isAd1, isAd2, isAd3, isAd4, isAd5};
  return slot >= 1 && slot <= 5 && switches[slot - 1];
}

JsonNode Ads::readFeed(engine::Download& request, const std::string& url, bool mainFeed) {
  if (!request.error().empty()) {
    // A feed that cannot be fetched leaves its banners out; the game goes on without them.
    engine().log().info("House-ad feed not loaded: " + request.error());
    return {};
  }
  std::string error;
  JsonNode tree = JsonNode::parse(request.text(), error);
  // Reversed before the check, so feedProblem and getFrontAds both see the file's last entry
  // first.
  if (tree && mainFeed) tree["slots"].reverseElements();
  if (tree) error = feedProblem(tree, mainFeed, kMaxFeedEntries);
  if (!error.empty()) {
    engine().log().error("House-ad feed " + engine::shownUrl(url) + " is malformed: " + error);
    return {};
  }
  return tree;
}

// An empty argument marks the first run; the second gets one flag per slot, true where installed
// apps are allowed. The vector is taken by value because the sequence outlives the call that
// starts it.
engine::Sequence Ads::getFrontAds(std::vector<bool> checkAlreadyInstalled) {
  const bool repeatedRun = !checkAlreadyInstalled.empty();
  if (!MainRootNode_) {
    std::shared_ptr<engine::Download> request = downloader().get(frontURL, feedLimits_);
    // Every wait on a request names its awaiter: g++ 12 destroys the temporaries of a co_await
    // expression twice, which a lambda holding a shared request does not survive.
    auto finished = engine::waitUntilCondition([request] { return request->done(); });
    co_await finished;
    JsonNode tree = readFeed(*request, frontURL, true);
    request->release();
    // Without a tree the run ends with fronadReady_ still false, and ResetMainBanners does nothing
    // in that state.
    if (!tree) co_return;
    MainRootNode_ = tree;
  }
  const JsonNode slots = MainRootNode_["slots"];
  const size_t n = slots.count();

  // Which entries may be shown, slot by slot.
  std::vector<PkgInputs> records;
  std::vector<bool> eligible(n, false);
  int previousSlot = 0;
  for (size_t i = 0; i < n; ++i) {
    const std::string slotid = *slots[i]["slotid"].string();
    const std::string adurl = *slots[i]["adurl"].string();
    const int slot = slotNumber(slotid);
    // A change of slot number opens a new record, while the lines below index records by slot - 1.
    // The two agree only if the entries come grouped as slots 1, 2, 3 and so on: slots 1, 1, 2
    // make two records, the first for both entries of slot 1.
    if (slot != previousSlot) {
      records.emplace_back();
      records.back().setId(slot);
    }
    previousSlot = slot;
    const bool installedAllowed = repeatedRun && checkAlreadyInstalled[static_cast<size_t>(slot - 1)];
    // An entry naming the game's own package stays out even in the second run; the flag lifts only
    // the installed-app rule, and only for its slot.
    eligible[i] = adurl.find(BundleID) == std::string::npos && (installedAllowed || !installed(adurl));
    if (eligible[i]) records[static_cast<size_t>(slot - 1)].SlotIDs().push_back(slotid.substr(slotid.size() - 1));
  }

  // A slot left empty is filled by one more run that allows installed apps in it.
  bool anyEmpty = false;
  for (const PkgInputs& r : records) {
    // On the first run this builds the flags for the second: with only slot 2 of three empty they
    // are false, true, false. On the second run the additions land behind the flags already read
    // and have no effect.
    checkAlreadyInstalled.push_back(r.SlotIDs().empty());
    anyEmpty = anyEmpty || r.SlotIDs().empty();
  }
  if (anyEmpty) {
    if (!repeatedRun) {
      startSequence(getFrontAds(checkAlreadyInstalled));
      co_return;
    }
    for (size_t k = 0; k < records.size(); ++k) {
      if (!records[k].SlotIDs().empty()) continue;
      engine().log().error("House-ad feed " + engine::shownUrl(frontURL) + ": main slot " +
                           std::to_string(records[k].id()) + " (group " + std::to_string(k + 1) +
                           ") has no entry to show, even with installed apps allowed; the main banners stay off");
    }
    co_return;
  }

  // One banner per slot: the slot's eligible entry at its rotation counter.
  engine::ProgressStore& store = engine().store();
  int lastSlot = 0, position = 0, counter = 0;
  for (size_t i = 0; i < n; ++i) {
    if (!eligible[i]) continue;
    const int slot = slotNumber(*slots[i]["slotid"].string());
    if (slot == lastSlot) {
      ++position;
    } else {
      // Steps the saved counter and wraps at the number of eligible entries: with three of them, a
      // saved 1 gives 2, and a saved 2 gives 0. With nothing saved, a slot of two or more starts
      // at its second entry. The sum is made in 64 bits so that the largest stored int cannot
      // overflow.
      const int64_t next = static_cast<int64_t>(store.getInt(counterKey(slot), 0)) + 1;
      counter = next < static_cast<int64_t>(records[static_cast<size_t>(slot - 1)].SlotIDs().size())
                    ? static_cast<int>(next)
                    : 0;
      // A slot whose switch is off does not save its step, so the next run starts from the same
      // stored value.
      if (isAd(slot)) store.setInt(counterKey(slot), counter);
      position = 0;
    }
    lastSlot = slot;
    // position counts eligible entries within the slot, so skipped ones do not shift the rotation.
    if (position == counter) {
      frontAdURL_.push_back(*slots[i]["adurl"].string());
      frontAdImgURL_.push_back(resolveUrl(frontURL, *slots[i]["imgurl"].string()));
    }
  }

  for (size_t i = 0; i < frontAdURL_.size(); ++i) {
    // A placeholder goes in for each banner, so the textures keep the same indexes as frontAdURL_
    // even when a banner outside includedScreenIDs is passed over. A load that fails replaces its
    // placeholder with null.
    frontBannerTex_.push_back(std::make_shared<engine::Texture>());
    const int bannerNumber = static_cast<int>(i) + 1;
    if (!includedScreenIDs.empty() &&
        std::find(includedScreenIDs.begin(), includedScreenIDs.end(), bannerNumber) == includedScreenIDs.end())
      continue;
    ImageLoad load = beginImageLoad(frontAdImgURL_[i], frontURL);
    // An image found in memory is finished at once and skips the loop. An unreadable cache file
    // makes continueImageLoad start a second request, so the request is taken from load again on
    // each pass.
    while (!load.finished) {
      std::shared_ptr<engine::Download> request = load.request;
      auto finished = engine::waitUntilCondition([request] { return request->done(); });
      co_await finished;
      continueImageLoad(load);
    }
    frontBannerTex_[i] = load.result;
  }

  co_await engine::endOfFrame();
  // Set only after the last image, so a reader that waits for the flag sees a complete set.
  fronadReady_ = true;
  frontAdLastUpate_ = engine().time().gameTime();
  AdCompletion();
}

engine::Sequence Ads::getBackScreenAds(bool checkAlreadyInstalled) {
  if (!BackscreenRootNode_) {
    std::shared_ptr<engine::Download> request = downloader().get(bacURL, feedLimits_);
    auto finished = engine::waitUntilCondition([request] { return request->done(); });
    co_await finished;
    JsonNode tree = readFeed(*request, bacURL, false);
    request->release();
    if (!tree) co_return;
    BackscreenRootNode_ = tree;
  }
  const JsonNode slots = BackscreenRootNode_["slots"];

  // Every app once, in file order.
  for (size_t i = 0; i < slots.count(); ++i) {
    const std::string adurl = *slots[i]["adurl"].string();
    // The second run passes true and lets installed apps in. It keeps what the first run collected
    // and appends to it; the comparison below drops the repeats.
    if (!checkAlreadyInstalled && installed(adurl)) continue;
    bool collected = false;
    for (const std::string& earlier : backAdBannerURL_) {
      const std::optional<std::string> app = appText(earlier);
      if (!app) {
        engine().log().error("House-ad feed " + engine::shownUrl(bacURL) + " is malformed: the ad URL \"" +
                             engine::shownUrl(earlier) +
                             "\" has no \"=\" before its app; the back-screen banners stay off");
        co_return;
      }
      collected = collected || adurl.find(*app) != std::string::npos;
    }
    if (collected) continue;
    // Despite the names, backAdBannerURL_ holds the ad links and backAdURL_ the image addresses.
    backAdBannerURL_.push_back(adurl);
    backAdURL_.push_back(resolveUrl(bacURL, *slots[i]["imgurl"].string()));
  }

  // Two apps left after filtering are too few for three banners, so the run is repeated with
  // installed apps allowed; if that also falls short, the back screen stays off.
  if (backAdBannerURL_.size() < static_cast<size_t>(LimitBackAd)) {
    if (!checkAlreadyInstalled) {
      startSequence(getBackScreenAds(true));
      co_return;
    }
    engine().log().error("House-ad feed " + engine::shownUrl(bacURL) + " names " +
                         std::to_string(backAdBannerURL_.size()) + " distinct apps, fewer than the " +
                         std::to_string(LimitBackAd) + " back-screen banners; they stay off");
    co_return;
  }

  const int count = static_cast<int>(backAdBannerURL_.size());
  for (int k = 0; k < count; ++k) {
    const int j = engine().random().range(k, count - 1);
    // Both lists take the same swap, which keeps each link paired with its image.
    std::swap(backAdBannerURL_[static_cast<size_t>(k)], backAdBannerURL_[static_cast<size_t>(j)]);
    std::swap(backAdURL_[static_cast<size_t>(k)], backAdURL_[static_cast<size_t>(j)]);
  }

  // Only the first LimitBackAd images are loaded. The link lists may be longer than backAdTex_, so
  // a higher index can have a link but no texture.
  for (size_t i = 0; i < static_cast<size_t>(LimitBackAd); ++i) {
    ImageLoad load = beginImageLoad(backAdURL_[i], bacURL);
    while (!load.finished) {
      std::shared_ptr<engine::Download> request = load.request;
      auto finished = engine::waitUntilCondition([request] { return request->done(); });
      co_await finished;
      continueImageLoad(load);
    }
    backAdTex_.push_back(load.result);
  }

  co_await engine::endOfFrame();
  backReady_ = true;
  backAdLastUpate_ = engine().time().gameTime();
  AdCompletion();
}

std::string Ads::GetAdURL(int bannerIndex, bool isBack) const {
  const auto& list = isBack ? backAdBannerURL_ : frontAdURL_;
  if (bannerIndex < 1 || static_cast<size_t>(bannerIndex) > list.size()) return {};
  return list[static_cast<size_t>(bannerIndex - 1)];
}

// Null also stands for a banner whose image failed to load, so callers must expect it inside the
// range too.
std::shared_ptr<engine::Texture> Ads::GetAdTexture(int bannerIndex, bool isBack) const {
  const auto& list = isBack ? backAdTex_ : frontBannerTex_;
  if (bannerIndex < 1 || static_cast<size_t>(bannerIndex) > list.size()) return nullptr;
  return list[static_cast<size_t>(bannerIndex - 1)];
}

void Ads::ResetMainBanners() {
  // A run needs an active service; a switched-off one keeps the banners it has.
  if (!fronadReady_ || !object().activeInHierarchy()) return;
  // Cleared first, so another reset during the new run returns early instead of starting a second
  // run that would append to the same lists.
  fronadReady_ = false;
  frontAdURL_.clear();
  frontAdImgURL_.clear();
  frontBannerTex_.clear();
  startSequence(getFrontAds({}));
}

void Ads::ResetBackscreenBanners() {
  if (!backReady_ || !object().activeInHierarchy()) return;
  backReady_ = false;
  backAdBannerURL_.clear();
  backAdURL_.clear();
  backAdTex_.clear();
  startSequence(getBackScreenAds(false));
}

void Ads::FuncReq(const std::string& www) {
  if (object().activeInHierarchy()) startSequence(discard(www));
}

// The URL is taken by value so that the sequence has its own copy while it waits.
engine::Sequence Ads::discard(std::string url) {
  std::shared_ptr<engine::Download> request = downloader().get(url, feedLimits_);
  auto finished = engine::waitUntilCondition([request] { return request->done(); });
  co_await finished;
  request->release();
}

}  // namespace game

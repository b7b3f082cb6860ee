#pragma once
// The house-ad service: banners for the maker's other apps, from two JSON feeds. The main feed
// gives one banner per numbered slot, rotating through the slot's entries from run to run; the
// back-screen feed gives three banners drawn from its distinct apps. Installed apps are left out
// where the feeds allow it, and every image goes through a memory and disk cache (ads_cache.cpp).
// Slot views (call.h) read the finished sets through the single instance.

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/net/downloader.h"
#include "engine/render/texture.h"
#include "engine/render/texture_library.h"
#include "game/houseads/house_ad_service.h"
#include "game/houseads/json_reader.h"

namespace game {

class Ads : public engine::Component, public HouseAdService {
 public:
  static constexpr int LimitBackAd = 3;
  static constexpr bool UseCaching = true;
  // Feeds hold a few dozen entries; far more is refused, as collecting the back screen's distinct
  // apps compares every entry with every other.
  static constexpr size_t kMaxFeedEntries = 1000;

  // The game's own package; main-feed entries that name it are never shown.
  std::string BundleID = "com.xyz.xyz";
  // Empty: the setting of the same name, or without one the feed shipped in assets/feeds.
  std::string frontURL;
  std::string bacURL;
  // Main slot numbers whose images are loaded; empty means all.
  std::vector<int> includedScreenIDs;
  // Whether main slot 1 … 5 saves its rotation counter.
  bool isAd1 = false;
  bool isAd2 = false;
  bool isAd3 = false;
  bool isAd4 = false;
  bool isAd5 = false;

  static void describe(engine::TypeBuilder<Ads>& t) {
    t.field("BundleID", &Ads::BundleID)
        .field("frontURL", &Ads::frontURL)
        .field("bacURL", &Ads::bacURL)
        .field("includedScreenIDs", &Ads::includedScreenIDs)
        .field("isAd1", &Ads::isAd1)
        .field("isAd2", &Ads::isAd2)
        .field("isAd3", &Ads::isAd3)
        .field("isAd4", &Ads::isAd4)
        .field("isAd5", &Ads::isAd5)
        .property("LimitBackAd", [](const Ads&) { return LimitBackAd; })
        .property("Instance", [](const Ads& a) { return engine::Ref<Ads>(Instance(a.engine())); })
        .property("fronadReady", &Ads::fronadReady)
        .property("backReady", &Ads::backReady)
        .property("frontAdLastUpate", &Ads::frontAdLastUpate)
        .property("backAdLastUpate", &Ads::backAdLastUpate)
        .property("InstalledApps", &Ads::InstalledApps)
        .property("MainRootNode", &Ads::MainRootNode)
        .property("BackscreenRootNode", &Ads::BackscreenRootNode)
        .property("frontAdURL", &Ads::frontAdURL)
        .property("frontAdImgURL", &Ads::frontAdImgURL)
        .property("frontBannerTex", &Ads::frontBannerTex)
        .property("backAdBannerURL", &Ads::backAdBannerURL)
        .property("backAdURL", &Ads::backAdURL)
        .property("backAdTex", &Ads::backAdTex)
        .property("UseCaching", [](const Ads&) { return UseCaching; })
        .property("CachedTextures", &Ads::CachedTextures)
        .property("CachedURLs", &Ads::CachedURLs)
        .property("CacheSessionCleaned", &Ads::CacheSessionCleaned)
        .method("ResetMainBanners", &Ads::ResetMainBanners)
        .method("ResetBackscreenBanners", &Ads::ResetBackscreenBanners)
        .method("FuncReq", &Ads::FuncReq);
  }

  // The last one created, while it exists.
  static Ads* Instance(engine::Engine& engine);

  void onCreate() override;
  void onStart() override;

  // Banner `bannerIndex` (from 1) of the back-screen set or the main set; "" and null outside it.
  std::string GetAdURL(int bannerIndex, bool isBack) const;
  std::shared_ptr<engine::Texture> GetAdTexture(int bannerIndex, bool isBack) const;
  // Rotates the main banners; does nothing while they are not ready.
  void ResetMainBanners() override;
  // Draws the back-screen banners again; does nothing while they are not ready.
  void ResetBackscreenBanners();
  // Requests `www` and drops the answer unread.
  void FuncReq(const std::string& www);

  bool fronadReady() const { return fronadReady_; }
  bool backReady() const { return backReady_; }
  float frontAdLastUpate() const { return frontAdLastUpate_; }
  float backAdLastUpate() const { return backAdLastUpate_; }
  const std::vector<std::string>& InstalledApps() const { return InstalledApps_; }
  void setInstalledApps(std::vector<std::string> apps) { InstalledApps_ = std::move(apps); }

  const JsonNode& MainRootNode() const { return MainRootNode_; }
  const JsonNode& BackscreenRootNode() const { return BackscreenRootNode_; }
  const std::vector<std::string>& frontAdURL() const { return frontAdURL_; }
  const std::vector<std::string>& frontAdImgURL() const { return frontAdImgURL_; }
  const std::vector<std::shared_ptr<engine::Texture>>& frontBannerTex() const { return frontBannerTex_; }
  const std::vector<std::string>& backAdBannerURL() const { return backAdBannerURL_; }
  const std::vector<std::string>& backAdURL() const { return backAdURL_; }
  const std::vector<std::shared_ptr<engine::Texture>>& backAdTex() const { return backAdTex_; }

  // The image cache.
  const std::map<std::string, std::shared_ptr<engine::Texture>>& CachedTextures() const { return CachedTextures_; }
  const std::map<std::string, int>& CachedURLs() const { return CachedURLs_; }
  bool CacheSessionCleaned() const { return CacheSessionCleaned_; }
  // True when the image `URL` (a key) with `TimeStamp` must be fetched.
  bool DownloadData(const std::string& URL, int TimeStamp) const;
  void SetCachedTexture(const std::string& URL, int TimeStamp, std::shared_ptr<engine::Texture> DLTexture);
  // Deletes every file of the persistent data directory unused for 30 days; once per service.
  void OldCacheCleanFunc();
  // Runs the purge once both banner sets are ready.
  void AdCompletion();
  // The cache file of an image URL, or an empty path when it has none.
  std::filesystem::path cacheFilePath(const std::string& imageUrl) const;

  void UpdateInstalledPackages();
  engine::Sequence getFrontAds(std::vector<bool> checkAlreadyInstalled);
  engine::Sequence getBackScreenAds(bool checkAlreadyInstalled);

  // Size and time limits of feed and image requests.
  void setDownloadLimits(engine::DownloadLimits feed, engine::DownloadLimits image) {
    feedLimits_ = feed;
    imageLimits_ = image;
  }
  // The feed shipped with the game, as a file:/// URL ("Main.json", "Backpress.json").
  std::string embeddedFeedUrl(const std::string& fileName) const;

 private:
  // One image on its way in, through memory, the cache file or the web.
  struct ImageLoad {
    std::string url, feedUrl, key;
    int stamp = 0;
    std::filesystem::path file;
    bool readsFile = false;
    std::shared_ptr<engine::Download> request;
    std::shared_ptr<engine::Texture> result;
    bool finished = false;
  };
  // `feedUrl` is the feed that named the image: only a local feed may name local files.
  ImageLoad beginImageLoad(const std::string& url, const std::string& feedUrl, bool mayReadFile = true);
  // Takes the finished request; the load either ends or starts over from the web.
  void continueImageLoad(ImageLoad& load);
  void writeCacheFile(const std::filesystem::path& file, const std::vector<uint8_t>& bytes);

  engine::Downloader& downloader();
  // The feed tree from a finished request, or none after a line saying why.
  JsonNode readFeed(engine::Download& request, const std::string& url, bool mainFeed);
  bool installed(const std::string& adurl) const;
  bool isAd(int slot) const;
  engine::Sequence discard(std::string url);

  bool fronadReady_ = false;
  bool backReady_ = false;
  float frontAdLastUpate_ = 0;
  float backAdLastUpate_ = 0;
  std::vector<std::string> InstalledApps_;
  JsonNode MainRootNode_;
  JsonNode BackscreenRootNode_;
  std::vector<std::string> frontAdURL_;
  std::vector<std::string> frontAdImgURL_;
  std::vector<std::shared_ptr<engine::Texture>> frontBannerTex_;
  std::vector<std::string> backAdBannerURL_;
  std::vector<std::string> backAdURL_;
  std::vector<std::shared_ptr<engine::Texture>> backAdTex_;

  std::map<std::string, std::shared_ptr<engine::Texture>> CachedTextures_;
  std::map<std::string, int> CachedURLs_;
  bool CacheSessionCleaned_ = false;

  engine::DownloadLimits feedLimits_ = engine::DownloadLimits::feed();
  engine::DownloadLimits imageLimits_ = engine::DownloadLimits::image();
  std::unique_ptr<engine::Downloader> downloader_;
};

}  // namespace game

// The house-ad service's image cache: decoded textures by image URL and timestamp in memory for the
// service's life, and the downloaded bytes in the persistent data directory for later launches.

#include <fstream>

#include "engine/core/text.h"
#include "game/houseads/ads.h"
#include "game/houseads/image_cache_files.h"
#include "game/houseads/url_text.h"

namespace game {

// Any difference in the stamp counts, older or newer; only an exact match is served from memory.
bool Ads::DownloadData(const std::string& URL, int TimeStamp) const {
  auto it = CachedURLs_.find(URL);
  return it == CachedURLs_.end() || it->second != TimeStamp;
}

void Ads::SetCachedTexture(const std::string& URL, int TimeStamp, std::shared_ptr<engine::Texture> DLTexture) {
  // One entry per key: a new stamp replaces the old texture. Both maps must be written together,
  // because DownloadData looks only at the stamps and beginImageLoad then takes the texture
  // without a further check.
  CachedTextures_[URL] = std::move(DLTexture);
  CachedURLs_[URL] = TimeStamp;
}

std::filesystem::path Ads::cacheFilePath(const std::string& imageUrl) const {
  const std::filesystem::path dir = engine().device().persistentDataPath();
  const std::string name = cacheFileName(imageUrl);
  if (dir.empty() || name.empty()) return {};
  return dir / name;
}

// The load comes back in one of three states: finished with a texture from memory, finished
// without one because it was refused, or unfinished with a request the caller must wait for before
// calling continueImageLoad.
Ads::ImageLoad Ads::beginImageLoad(const std::string& url, const std::string& feedUrl, bool mayReadFile) {
  ImageLoad load;
  load.url = url;
  load.feedUrl = feedUrl;
  load.key = imageKey(url);
  load.stamp = imageTimeStamp(url);
  if (!DownloadData(load.key, load.stamp)) {
    load.result = CachedTextures_[load.key];
    load.finished = true;
    return load;
  }
  // A feed from the web must not make the game read the device's own files.
  if (urlScheme(url) == "file" && urlScheme(feedUrl) != "file") {
    engine().log().error("House-ad image " + engine::shownUrl(url) + " refused: a feed from " +
                         engine::shownUrl(feedUrl) + " may only name http and https images");
    load.finished = true;
    return load;
  }
  load.file = cacheFilePath(url);
  std::error_code ec;
  // A failed file check counts as no file, and the image comes from its URL. load.file stays set
  // even when reading is not allowed, so the fetched bytes can still be written there.
  load.readsFile = UseCaching && mayReadFile && !load.file.empty() && std::filesystem::is_regular_file(load.file, ec);
  load.request = downloader().get(load.readsFile ? fileUrl(load.file) : url, imageLimits_);
  return load;
}

void Ads::continueImageLoad(ImageLoad& load) {
  engine::Download& request = *load.request;
  // A request that succeeds but yields no texture takes the same failure path as one that fails.
  std::shared_ptr<engine::Texture> texture = request.ok() ? request.texture() : nullptr;
  if (texture) {
    std::error_code ec;
    if (load.readsFile) {
      // The last-write time is the file's last use, which keeps it from the purge.
      std::filesystem::last_write_time(load.file, fileTimeFromTicks(engine().device().nowTicks()), ec);
    } else if (!load.file.empty()) {
      writeCacheFile(load.file, request.bytes());
    }
    SetCachedTexture(load.key, load.stamp, texture);
    request.release();
    load.result = std::move(texture);
    load.finished = true;
    return;
  }
  const std::string why = request.error();
  request.release();
  if (load.readsFile) {
    engine().log().info("House-ad cache file " + load.file.string() + " is unreadable (" + why +
                        "); it is deleted and the image fetched again");
    std::error_code ec;
    std::filesystem::remove(load.file, ec);
    // Starts over with cache reading off, so even a file that could not be deleted is not read
    // again and the restart happens at most once. The assignment replaces load.request, so request
    // must not be used after it.
    load = beginImageLoad(load.url, load.feedUrl, /*mayReadFile=*/false);
    return;
  }
  // Nothing of a failed download is kept, so the next run of the service asks for it again.
  engine().log().error("House-ad image not loaded: " + why);
  load.finished = true;
}

void Ads::writeCacheFile(const std::filesystem::path& file, const std::vector<uint8_t>& bytes) {
  std::error_code ec;
  std::filesystem::create_directories(file.parent_path(), ec);
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (out.good()) return;
  }
  engine().log().error("House-ad image cache: could not write " + file.string() + "; the image is used uncached");
  std::filesystem::remove(file, ec);
}

void Ads::OldCacheCleanFunc() {
  // Set before anything can return early, so a missing directory also counts as this service's one
  // purge.
  CacheSessionCleaned_ = true;
  const std::filesystem::path dir = engine().device().persistentDataPath();
  if (dir.empty()) return;
  const int64_t now = engine().device().nowTicks();
  std::vector<std::filesystem::path> expired;
  std::error_code ec;
  // Expired files are collected first and deleted after the walk, so the directory does not change
  // under the iterator. Subdirectories are not entered.
  for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code fileEc;
    if (it->is_directory(fileEc)) continue;
    const auto written = it->last_write_time(fileEc);
    // A file last used exactly 30 days ago goes, one used 29 days ago stays, and one whose time
    // cannot be read is kept.
    if (!fileEc && now >= ticksFromFileTime(written) + kCacheLifetimeTicks) expired.push_back(it->path());
  }
  int removed = 0;
  for (const auto& file : expired) removed += std::filesystem::remove(file, ec) ? 1 : 0;
  if (removed > 0)
    engine().log().info("House-ad image cache: deleted " + std::to_string(removed) + " files unused for 30 days");
}

void Ads::AdCompletion() {
  // Both sequences call this when they finish, and the later one triggers the purge. By then the
  // cache files read for the banners carry a fresh time. If either set never becomes ready,
  // nothing is purged from here.
  if (fronadReady_ && backReady_ && !CacheSessionCleaned_) OldCacheCleanFunc();
}

}  // namespace game

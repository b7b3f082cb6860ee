#include "engine/net/downloader.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <limits>
#include <string_view>

#include "engine/core/text.h"
#include "engine/image/untrusted_image.h"
#include "engine/render/texture.h"

namespace engine {

namespace {

// How long the worker sleeps when nothing happens; bounds how late it notices an abandoned request.
constexpr int kIdleWaitMs = 200;
constexpr long kMaxConnectTimeoutMs = 10000;
constexpr long kMaxRedirects = 5;
// A week; anything longer is as good as no limit, and the milliseconds must fit in a long.
constexpr double kMaxTimeoutSeconds = 7 * 24 * 3600.0;

bool startsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
  }
  return true;
}

std::string failure(const std::string& url, const std::string& reason) {
  return "download of " + shownUrl(url) + " failed: " + reason;
}

// Why the URL cannot be downloaded at all, or an empty text when it can be handed to curl.
std::string refusal(const std::string& url, const DownloadLimits& limits) {
  if (url.empty()) return "download failed: no URL given";
  if (!startsWithNoCase(url, "http://") && !startsWithNoCase(url, "https://") && !startsWithNoCase(url, "file:///")) {
    return failure(url, "only http://, https:// and file:/// URLs can be downloaded");
  }
  if (!(limits.timeoutSeconds > 0)) return failure(url, "the time limit must be above 0 seconds");
  return {};
}

// curl reads a directory as an empty file; that deserves a clearer answer than an empty body.
bool namesDirectory(const std::string& url) {
  if (!startsWithNoCase(url, "file:///")) return false;
  CURLU* parsed = curl_url();
  char* path = nullptr;
  bool directory = false;
  if (parsed && curl_url_set(parsed, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK &&
      curl_url_get(parsed, CURLUPART_PATH, &path, CURLU_URLDECODE) == CURLUE_OK) {
    std::error_code ec;
    directory = std::filesystem::is_directory(path, ec);
  }
  curl_free(path);
  curl_url_cleanup(parsed);
  return directory;
}

void initCurlOnce() {
  // curl_global_init is not safe to race with other curl calls; it runs once, before any handle.
  static const CURLcode result = curl_global_init(CURL_GLOBAL_DEFAULT);
  (void)result;
}

}  // namespace

struct Downloader::Transfer {
  std::shared_ptr<Download> download;
  CURL* easy = nullptr;
  std::vector<uint8_t> body;
  bool tooLarge = false;
  char errorText[CURL_ERROR_SIZE] = {};

  ~Transfer() {
    if (easy) curl_easy_cleanup(easy);
  }

  static size_t write(char* data, size_t size, size_t count, void* self) {
    auto* t = static_cast<Transfer*>(self);
    const size_t n = size * count;
    // Servers need not announce a length, so the limit is also kept here; returning less aborts.
    if (n > t->download->limits_.maxBytes - t->body.size()) {
      t->tooLarge = true;
      return 0;
    }
    t->body.insert(t->body.end(), data, data + n);
    return n;
  }

  // Returns the curl error when the handle could not be set up.
  CURLcode setUp() {
    easy = curl_easy_init();
    if (!easy) return CURLE_OUT_OF_MEMORY;
    const DownloadLimits& limits = download->limits_;
    const long timeoutMs =
        std::max(1L, static_cast<long>(std::ceil(std::min(limits.timeoutSeconds, kMaxTimeoutSeconds) * 1000.0)));
    CURLcode rc = CURLE_OK;
    auto set = [&](CURLoption option, auto value) {
      if (rc == CURLE_OK) rc = curl_easy_setopt(easy, option, value);
    };
    set(CURLOPT_URL, download->url_.c_str());
    set(CURLOPT_ERRORBUFFER, errorText);
    set(CURLOPT_PROTOCOLS_STR, "http,https,file");
    // A remote server must never be able to send us to a local file.
    set(CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    set(CURLOPT_FOLLOWLOCATION, 1L);
    set(CURLOPT_MAXREDIRS, kMaxRedirects);
    // curl's timeout signals would reach the whole game, not just this thread.
    set(CURLOPT_NOSIGNAL, 1L);
    set(CURLOPT_TIMEOUT_MS, timeoutMs);
    set(CURLOPT_CONNECTTIMEOUT_MS, std::min(timeoutMs, kMaxConnectTimeoutMs));
    set(CURLOPT_USERAGENT, "Torquetown");
    set(CURLOPT_WRITEFUNCTION, &Transfer::write);
    set(CURLOPT_WRITEDATA, static_cast<void*>(this));
    // 0 would mean "no limit" to curl; the write callback alone then refuses every byte.
    if (limits.maxBytes > 0) {
      constexpr auto kLargest = static_cast<unsigned long long>(std::numeric_limits<curl_off_t>::max());
      const auto maxSize = static_cast<curl_off_t>(std::min<unsigned long long>(limits.maxBytes, kLargest));
      set(CURLOPT_MAXFILESIZE_LARGE, maxSize);
    }
    return rc;
  }

  void complete(CURLcode result) {
    long status = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    const std::string& url = download->url_;
    std::string error;
    if (tooLarge || result == CURLE_FILESIZE_EXCEEDED) {
      error =
          failure(url, "the body is larger than the limit of " + std::to_string(download->limits_.maxBytes) + " bytes");
    } else if (result != CURLE_OK) {
      error = failure(url, trimmed(errorText[0] ? errorText : curl_easy_strerror(result)));
    } else if (status >= 400) {
      error = failure(url, "HTTP " + std::to_string(status));
    } else if (body.empty() && namesDirectory(url)) {
      error = failure(url, "it is a directory");
    }
    // Part of a body is of no use to anyone; a whole one is kept even when the status is an error.
    if (result != CURLE_OK || tooLarge) std::vector<uint8_t>().swap(body);
    download->finish(std::move(body), status, std::move(error));
  }

  void cancel() { download->finish({}, 0, failure(download->url_, "cancelled")); }
};

std::shared_ptr<Texture> Download::texture() {
  if (!done() || decodeTried_) return texture_;
  decodeTried_ = true;
  if (!error_.empty()) return nullptr;
  std::string why;
  // Whatever a download brings is untrusted, a cache file read back through a file:/// URL too.
  std::optional<DecodedImage> image =
      decodeUntrustedImage(bytes_.data(), bytes_.size(), limits_.maxImageDimension, why);
  if (!image) {
    error_ = "image from " + shownUrl(url_) + " is unusable: " + why;
    return nullptr;
  }
  texture_ = std::make_shared<Texture>(image->width, image->height, std::move(image->rgba));
  texture_->setName(shownUrl(url_));
  return texture_;
}

void Download::release() {
  if (!done()) {
    // The worker owns the body until the request ends; it drops the request at its next look.
    abandoned_.store(true, std::memory_order_relaxed);
    return;
  }
  std::vector<uint8_t>().swap(bytes_);
  texture_.reset();
  decodeTried_ = true;
}

void Download::finish(std::vector<uint8_t> body, long status, std::string error) {
  bytes_ = std::move(body);
  httpStatus_ = status;
  error_ = std::move(error);
  done_.store(true, std::memory_order_release);
}

Downloader::Downloader() {
  initCurlOnce();
  multi_ = curl_multi_init();
  if (multi_) worker_ = std::thread([this] { run(); });
}

Downloader::~Downloader() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  if (multi_) curl_multi_wakeup(multi_);
  if (worker_.joinable()) worker_.join();
  // The worker has ended every transfer; requests that never reached it end here.
  for (auto& d : queue_) d->finish({}, 0, failure(d->url_, "cancelled"));
  queue_.clear();
  if (multi_) curl_multi_cleanup(multi_);
}

std::shared_ptr<Download> Downloader::get(const std::string& url, DownloadLimits limits) {
  std::shared_ptr<Download> d(new Download(url, limits));
  std::string refused = refusal(url, limits);
  if (refused.empty() && !worker_.joinable()) refused = failure(url, "downloads are unavailable");
  if (!refused.empty()) {
    d->finish({}, 0, std::move(refused));
    return d;
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    queue_.push_back(d);
  }
  curl_multi_wakeup(multi_);
  return d;
}

void Downloader::run() {
  auto* multi = static_cast<CURLM*>(multi_);
  std::vector<std::unique_ptr<Transfer>> active;
  auto drop = [&](std::vector<std::unique_ptr<Transfer>>::iterator it) {
    curl_multi_remove_handle(multi, (*it)->easy);
    return active.erase(it);
  };
  for (;;) {
    std::deque<std::shared_ptr<Download>> incoming;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (stopping_) break;
      incoming.swap(queue_);
    }
    for (auto& d : incoming) {
      auto t = std::make_unique<Transfer>();
      t->download = std::move(d);
      const CURLcode rc = t->setUp();
      if (rc != CURLE_OK) {
        t->download->finish({}, 0, failure(t->download->url_, curl_easy_strerror(rc)));
      } else if (curl_multi_add_handle(multi, t->easy) != CURLM_OK) {
        t->download->finish({}, 0, failure(t->download->url_, "the transfer could not be started"));
      } else {
        active.push_back(std::move(t));
      }
    }
    for (auto it = active.begin(); it != active.end();) {
      if ((*it)->download->abandoned_.load(std::memory_order_relaxed)) {
        (*it)->cancel();
        it = drop(it);
      } else {
        ++it;
      }
    }

    int running = 0;
    curl_multi_perform(multi, &running);
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
      if (msg->msg != CURLMSG_DONE) continue;
      auto it = std::find_if(active.begin(), active.end(), [&](const auto& t) { return t->easy == msg->easy_handle; });
      if (it == active.end()) continue;
      // Read the result before the handle is removed: msg belongs to the multi handle.
      const CURLcode result = msg->data.result;
      (*it)->complete(result);
      drop(it);
    }
    // Returns early on socket activity, on curl's own timers and on curl_multi_wakeup.
    curl_multi_poll(multi, nullptr, 0, kIdleWaitMs, nullptr);
  }
  for (auto& t : active) {
    curl_multi_remove_handle(multi, t->easy);
    t->cancel();
  }
}

}  // namespace engine

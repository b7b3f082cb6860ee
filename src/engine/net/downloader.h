#pragma once
// Downloads of http, https and local file:/// URLs without stalling a frame: transfers run on one
// worker thread and the main thread only polls each request's finished flag, e.g. from a sequence:
//   auto feed = downloader.get(url, DownloadLimits::feed());
//   co_await waitUntil([&] { return feed->done(); });

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace engine {

class Texture;

struct DownloadLimits {
  size_t maxBytes = 0;
  int maxImageDimension = 4096;
  // The whole request, connecting and redirects included.
  double timeoutSeconds = 20;

  static DownloadLimits feed() { return {size_t{2} * 1024 * 1024, 4096, 20}; }
  static DownloadLimits image() { return {size_t{8} * 1024 * 1024, 4096, 20}; }
};

// One request, shared between the caller and the downloader; it may outlive the downloader. Apart
// from done() and release(), it is read by the thread that asked for it, once done() is true.
class Download {
 public:
  Download(const Download&) = delete;
  Download& operator=(const Download&) = delete;

  // Finished, with success or an error; a single atomic load.
  bool done() const { return done_.load(std::memory_order_acquire); }
  // Empty on success; otherwise names the URL and the reason.
  const std::string& error() const { return error_; }
  bool ok() const { return done() && error_.empty(); }
  const std::vector<uint8_t>& bytes() const { return bytes_; }
  std::string text() const { return std::string(bytes_.begin(), bytes_.end()); }
  // 0 for file:/// URLs and for requests that never got an answer.
  long httpStatus() const { return httpStatus_; }
  const std::string& url() const { return url_; }

  // The body decoded as a PNG or JPEG image, once, on the calling thread, within the request's
  // image limit. nullptr (and a message in error()) when it failed, is no PNG or JPEG image, is
  // damaged, is too large, or is not done.
  std::shared_ptr<Texture> texture();

  // Frees the body and the decoded image; a request still in flight is abandoned.
  void release();

 private:
  friend class Downloader;
  Download(std::string url, DownloadLimits limits) : url_(std::move(url)), limits_(limits) {}
  // Called once, by whichever thread finishes the request.
  void finish(std::vector<uint8_t> body, long status, std::string error);

  const std::string url_;
  const DownloadLimits limits_;
  std::atomic<bool> done_{false};
  std::atomic<bool> abandoned_{false};
  std::string error_;
  std::vector<uint8_t> bytes_;
  long httpStatus_ = 0;
  std::shared_ptr<Texture> texture_;
  bool decodeTried_ = false;
};

class Downloader {
 public:
  Downloader();
  // Cancels what is still in flight (those requests finish with an error) and joins the worker.
  ~Downloader();
  Downloader(const Downloader&) = delete;
  Downloader& operator=(const Downloader&) = delete;

  // Starts a download. A URL that is not http://, https:// or file:/// finishes at once with an error.
  std::shared_ptr<Download> get(const std::string& url, DownloadLimits limits);

 private:
  struct Transfer;
  void run();

  void* multi_ = nullptr;  // CURLM*, kept out of this header
  std::mutex mutex_;
  std::deque<std::shared_ptr<Download>> queue_;
  bool stopping_ = false;
  std::thread worker_;
};

}  // namespace engine

#include "engine/net/downloader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stb_image_write.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

#include "engine/render/texture.h"
#include "support/http_test_server.h"

namespace {

using engine::Download;
using engine::Downloader;
using engine::DownloadLimits;
using testing::HasSubstr;
using testing_support::HttpTestResponse;
using testing_support::HttpTestServer;

constexpr auto kGenerousBound = std::chrono::seconds(15);

// Polls like the frame loop does, but with a bound so that a hang fails the test instead.
bool finishes(const Download& d, std::chrono::steady_clock::duration bound = kGenerousBound) {
  const auto deadline = std::chrono::steady_clock::now() + bound;
  while (!d.done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

// A fresh temporary folder for file:/// cases; the one in engine_fixture.h would pull in the whole engine.
class ScratchDir {
 public:
  ScratchDir() {
    std::random_device rd;
    path_ = std::filesystem::temp_directory_path() / ("tt-net-" + std::to_string(std::mt19937_64(rd())()));
    std::filesystem::create_directories(path_);
  }
  ~ScratchDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  std::string write(const std::string& name, const std::string& content) const {
    const auto p = path_ / name;
    std::ofstream(p, std::ios::binary) << content;
    return p.string();
  }
  const std::filesystem::path& path() const { return path_; }
  std::string fileUrl(const std::string& name) const { return "file://" + (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

// A PNG whose pixel (x, y) is (x * 40, y * 40, 200, 255).
std::string pngOf(int width, int height) {
  std::vector<uint8_t> px(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      uint8_t* p = &px[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4];
      p[0] = static_cast<uint8_t>(x * 40);
      p[1] = static_cast<uint8_t>(y * 40);
      p[2] = 200;
      p[3] = 255;
    }
  }
  std::string out;
  stbi_write_png_to_func(
      [](void* ctx, void* data, int size) { static_cast<std::string*>(ctx)->append(static_cast<char*>(data), size); },
      &out, width, height, 4, px.data(), width * 4);
  return out;
}

DownloadLimits shortLimits(double seconds) {
  DownloadLimits l = DownloadLimits::feed();
  l.timeoutSeconds = seconds;
  return l;
}

class DownloaderTest : public ::testing::Test {
 protected:
  std::shared_ptr<Download> fetch(const std::string& url, DownloadLimits limits = DownloadLimits::feed()) {
    auto d = downloader_.get(url, limits);
    EXPECT_TRUE(finishes(*d)) << url;
    return d;
  }

  // Declared first so that it outlives the downloader's transfers.
  HttpTestServer server_;
  Downloader downloader_;
  ScratchDir dir_;
};

TEST_F(DownloaderTest, HttpBodyArrivesWithItsStatus) {
  const std::string body = R"({"ads": [{"id": 1}]})";
  server_.serve("/feed.json", body, "application/json");
  auto d = fetch(server_.url("/feed.json"));
  EXPECT_EQ(d->error(), "");
  EXPECT_EQ(d->httpStatus(), 200);
  EXPECT_EQ(d->text(), body);
  EXPECT_EQ(d->bytes(), std::vector<uint8_t>(body.begin(), body.end()));
  EXPECT_EQ(server_.requestCount("/feed.json"), 1);
}

TEST_F(DownloaderTest, ManyRequestsInFlightAllFinishWithTheirOwnBodies) {
  std::vector<std::shared_ptr<Download>> all;
  for (int i = 0; i < 24; ++i) {
    const std::string path = "/item" + std::to_string(i);
    server_.serve(path, "body " + std::to_string(i) + std::string(static_cast<size_t>(i) * 5000, '.'));
    all.push_back(downloader_.get(server_.url(path), DownloadLimits::feed()));
  }
  for (int i = 0; i < 24; ++i) {
    ASSERT_TRUE(finishes(*all[i]));
    EXPECT_EQ(all[i]->error(), "");
    EXPECT_EQ(all[i]->text(), "body " + std::to_string(i) + std::string(static_cast<size_t>(i) * 5000, '.'));
    EXPECT_EQ(server_.requestCount("/item" + std::to_string(i)), 1);
  }
}

TEST_F(DownloaderTest, FileUrlsReadLocalFilesAndNameMissingOnes) {
  dir_.write("banner.json", "local feed");
  auto found = fetch(dir_.fileUrl("banner.json"));
  EXPECT_EQ(found->error(), "");
  EXPECT_EQ(found->text(), "local feed");
  EXPECT_EQ(found->httpStatus(), 0);

  const std::string missingUrl = dir_.fileUrl("missing.json");
  auto missing = fetch(missingUrl);
  EXPECT_THAT(missing->error(), HasSubstr("download of " + missingUrl + " failed: "));
  EXPECT_GT(missing->error().size(), ("download of " + missingUrl + " failed: ").size());
  EXPECT_TRUE(missing->bytes().empty());

  std::filesystem::create_directory(dir_.path() / "folder");
  auto folder = fetch(dir_.fileUrl("folder"));
  EXPECT_EQ(folder->error(), "download of " + dir_.fileUrl("folder") + " failed: it is a directory");
}

TEST_F(DownloaderTest, OtherSchemesAreRefusedAtOnce) {
  server_.serve("/feed.json", "{}");
  const std::string hostPort = "127.0.0.1:" + std::to_string(server_.port());
  const std::string refused[] = {
      "ftp://" + hostPort + "/feed.json",
      "gopher://" + hostPort + "/feed.json",
      "data:text/plain,hello",
      "dict://" + hostPort + "/feed.json",
      dir_.write("plain.json", "{}"),                       // a bare path
      "file://localhost" + dir_.write("plain.json", "{}"),  // a file on a named host
      "//" + hostPort + "/feed.json",
      " http://" + hostPort + "/feed.json",
  };
  for (const std::string& url : refused) {
    auto d = downloader_.get(url, DownloadLimits::feed());
    ASSERT_TRUE(d->done()) << url;
    EXPECT_EQ(d->error(), "download of " + url + " failed: only http://, https:// and file:/// URLs can be downloaded");
  }
  auto empty = downloader_.get("", DownloadLimits::feed());
  ASSERT_TRUE(empty->done());
  EXPECT_EQ(empty->error(), "download failed: no URL given");
  EXPECT_EQ(server_.requestCount("/feed.json"), 0);
}

TEST_F(DownloaderTest, ErrorStatusesNameTheStatusAndKeepTheBody) {
  HttpTestResponse forbidden;
  forbidden.status = 403;
  forbidden.body = "go away";
  server_.serve("/forbidden", forbidden);
  server_.serve("/broken", "server trouble", "text/plain", 500);
  struct Case {
    std::string path;
    long status;
    std::string body;
  };
  const Case cases[] = {
      {"/nowhere.json", 404, "no such path: /nowhere.json"},
      {"/forbidden", 403, "go away"},
      {"/broken", 500, "server trouble"},
  };
  for (const Case& c : cases) {
    auto d = fetch(server_.url(c.path));
    EXPECT_EQ(d->error(), "download of " + server_.url(c.path) + " failed: HTTP " + std::to_string(c.status));
    EXPECT_EQ(d->httpStatus(), c.status);
    EXPECT_EQ(d->text(), c.body);
  }
}

TEST_F(DownloaderTest, BodiesOverTheLimitAreErrors) {
  const size_t limit = DownloadLimits::feed().maxBytes;
  ASSERT_EQ(limit, 2u * 1024 * 1024);
  HttpTestResponse announced;
  announced.body = std::string(limit + 1, 'a');
  HttpTestResponse unannounced = announced;
  unannounced.sendLength = false;
  HttpTestResponse exact;
  exact.body = std::string(limit, 'e');
  HttpTestResponse exactUnannounced = exact;
  exactUnannounced.sendLength = false;
  server_.serve("/announced", announced);
  server_.serve("/unannounced", unannounced);
  server_.serve("/exact", exact);
  server_.serve("/exact-unannounced", exactUnannounced);
  dir_.write("big.json", std::string(limit + 1, 'f'));
  dir_.write("exact.json", std::string(limit, 'f'));
  struct Case {
    std::string url;
    bool fits;
  };
  const Case cases[] = {
      {server_.url("/announced"), false}, {server_.url("/unannounced"), false},      {dir_.fileUrl("big.json"), false},
      {server_.url("/exact"), true},      {server_.url("/exact-unannounced"), true}, {dir_.fileUrl("exact.json"), true},
  };
  for (const Case& c : cases) {
    auto d = fetch(c.url);
    if (c.fits) {
      EXPECT_EQ(d->error(), "") << c.url;
      EXPECT_EQ(d->bytes().size(), limit) << c.url;
    } else {
      EXPECT_EQ(d->error(), "download of " + c.url + " failed: the body is larger than the limit of 2097152 bytes");
      EXPECT_TRUE(d->bytes().empty()) << c.url;
    }
  }
}

TEST_F(DownloaderTest, HostThatNeverAnswersEndsAsATimeout) {
  server_.serveSilence("/stuck.json");
  auto d = downloader_.get(server_.url("/stuck.json"), shortLimits(1.0));
  ASSERT_TRUE(finishes(*d, std::chrono::seconds(10)));
  EXPECT_THAT(d->error(), HasSubstr("download of " + server_.url("/stuck.json") + " failed: "));
  EXPECT_THAT(d->error(), HasSubstr("timed out"));
  EXPECT_EQ(server_.requestCount("/stuck.json"), 1);
}

TEST_F(DownloaderTest, RedirectsAreFollowedFiveTimesAndNeverToLocalFiles) {
  server_.serve("/final.json", "arrived");
  // /hop1 -> /hop2 -> ... -> /hop6 -> /final.json
  for (int i = 1; i <= 6; ++i) {
    server_.redirect("/hop" + std::to_string(i), i == 6 ? "/final.json" : "/hop" + std::to_string(i + 1));
  }
  const std::string secretPath = dir_.write("secret.txt", "local secret");
  server_.redirect("/to-file", "file://" + secretPath);

  auto five = fetch(server_.url("/hop2"));
  EXPECT_EQ(five->error(), "");
  EXPECT_EQ(five->text(), "arrived");

  auto six = fetch(server_.url("/hop1"));
  EXPECT_THAT(six->error(), HasSubstr("download of " + server_.url("/hop1") + " failed: "));
  EXPECT_THAT(six->error(), HasSubstr("redirect"));
  EXPECT_EQ(server_.requestCount("/final.json"), 1);

  auto toFile = fetch(server_.url("/to-file"));
  EXPECT_THAT(toFile->error(), HasSubstr("download of " + server_.url("/to-file") + " failed: "));
  EXPECT_EQ(toFile->text().find("local secret"), std::string::npos);
}

TEST_F(DownloaderTest, CredentialsInAUrlStayOutOfErrorTexts) {
  const std::string url = "http://banner:hunter2@127.0.0.1:" + std::to_string(server_.port()) + "/private.json";
  auto d = fetch(url);
  EXPECT_EQ(d->error(),
            "download of http://***@127.0.0.1:" + std::to_string(server_.port()) + "/private.json failed: HTTP 404");
}

TEST_F(DownloaderTest, PngBodyDecodesOnceIntoATexture) {
  server_.serve("/banner.png", pngOf(3, 2), "image/png");
  auto d = fetch(server_.url("/banner.png"), DownloadLimits::image());
  ASSERT_EQ(d->error(), "");
  auto tex = d->texture();
  ASSERT_NE(tex, nullptr);
  EXPECT_EQ(tex->width(), 3);
  EXPECT_EQ(tex->height(), 2);
  // Pixel (2, 1), rows from the top.
  const uint8_t* p = &tex->pixels()[(1 * 3 + 2) * 4];
  EXPECT_EQ((std::vector<uint8_t>{p[0], p[1], p[2], p[3]}), (std::vector<uint8_t>{80, 40, 200, 255}));
  EXPECT_EQ(d->texture(), tex);
  EXPECT_EQ(d->error(), "");

  d->release();
  EXPECT_TRUE(d->bytes().empty());
  EXPECT_EQ(d->texture(), nullptr);
  EXPECT_EQ(tex->width(), 3);  // the caller's texture outlives the request
}

std::string fixtureImage(const std::string& name) {
  std::ifstream in(std::string(TT_TEST_FIXTURES) + "/images/" + name, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

TEST_F(DownloaderTest, BadImagesGiveErrorsInsteadOfTextures) {
  const std::string png = pngOf(16, 16);
  server_.serve("/truncated.png", png.substr(0, png.size() / 2), "image/png");
  server_.serve("/wide.png", pngOf(4097, 1), "image/png");
  server_.serve("/tall.png", pngOf(1, 4097), "image/png");
  server_.serve("/text.png", "not an image at all", "image/png");
  server_.serve("/banner.jpg", fixtureImage("banner-dht.jpg"), "image/jpeg");
  server_.serve("/banner.ppm", fixtureImage("banner-16bit.ppm"), "image/x-portable-pixmap");
  // Formats the asset decoder reads are refused from the network all the same.
  server_.serve("/small.ppm", "P6\n2 1\n255\n" + std::string(6, '\x40'), "image/x-portable-pixmap");
  struct Case {
    std::string path;
    std::string reason;
  };
  const Case cases[] = {
      {"/truncated.png", "is unusable: PNG image could not be decoded"},
      {"/wide.png", "image is 4097 x 1 pixels; at most 4096 x 4096 are accepted"},
      {"/tall.png", "image is 1 x 4097 pixels; at most 4096 x 4096 are accepted"},
      {"/text.png", "is unusable: not a PNG or JPEG image"},
      {"/banner.jpg", "is unusable: JPEG image could not be decoded: Bogus Huffman table definition"},
      {"/banner.ppm", "is unusable: only PNG and JPEG images are accepted, not PNM"},
      {"/small.ppm", "is unusable: only PNG and JPEG images are accepted, not PNM"},
      {"/missing.png", "failed: HTTP 404"},
  };
  for (const Case& c : cases) {
    auto d = fetch(server_.url(c.path), DownloadLimits::image());
    EXPECT_EQ(d->texture(), nullptr) << c.path;
    EXPECT_THAT(d->error(), HasSubstr(server_.url(c.path))) << c.path;
    EXPECT_THAT(d->error(), HasSubstr(c.reason)) << c.path;
  }
}

TEST_F(DownloaderTest, ReleasingARequestInFlightAbandonsIt) {
  server_.serveSilence("/stuck.json");
  auto d = downloader_.get(server_.url("/stuck.json"), DownloadLimits::feed());
  const auto deadline = std::chrono::steady_clock::now() + kGenerousBound;
  while (server_.requestCount("/stuck.json") == 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  d->release();
  ASSERT_TRUE(finishes(*d, std::chrono::seconds(5)));
  EXPECT_EQ(d->error(), "download of " + server_.url("/stuck.json") + " failed: cancelled");
}

TEST(DownloaderShutdown, DestroyingTheDownloaderCancelsTransfersInFlight) {
  HttpTestServer server;
  server.serveSilence("/stuck.json");
  server.serve("/large.bin", std::string(6 * 1024 * 1024, 'x'), "application/octet-stream");
  std::vector<std::shared_ptr<Download>> pending;
  {
    Downloader downloader;
    for (int i = 0; i < 4; ++i) pending.push_back(downloader.get(server.url("/stuck.json"), DownloadLimits::feed()));
    pending.push_back(downloader.get(server.url("/large.bin"), DownloadLimits::image()));
    // Dropped by the caller without a look: the downloader still owns it until it ends.
    downloader.get(server.url("/stuck.json"), DownloadLimits::feed());
    const auto deadline = std::chrono::steady_clock::now() + kGenerousBound;
    while (server.requestCount("/stuck.json") < 5 && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  for (size_t i = 0; i < 4; ++i) {
    ASSERT_TRUE(pending[i]->done());
    EXPECT_EQ(pending[i]->error(), "download of " + server.url("/stuck.json") + " failed: cancelled");
  }
  // The large body may or may not have arrived; either way it ended.
  ASSERT_TRUE(pending[4]->done());
  if (pending[4]->error().empty()) {
    EXPECT_EQ(pending[4]->bytes().size(), 6u * 1024 * 1024);
  }
}

}  // namespace

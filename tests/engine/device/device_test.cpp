// Opening URLs: only clean http and https addresses reach the handler, and the desktop opener
// hands the URL to xdg-open as one argument, without a shell, and without waiting for it.

#include "engine/device/device.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "engine/core/log.h"

namespace fs = std::filesystem;

namespace {

TEST(DeviceTest, OnlyCleanHttpAndHttpsUrlsReachTheHandler) {
  engine::Log log;
  log.setCapture(true);
  engine::Device device(log);
  std::vector<std::string> handed;
  device.setUrlHandler([&](const std::string& u) {
    handed.push_back(u);
    return true;
  });
  struct Case {
    std::string url;
    bool opened;
  };
  const Case cases[] = {
      {"https://apps.example/store?id=a&b=c", true},
      {"http://apps.example/", true},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"https://apps.example/a b", false},
      {"https://apps.example/\n--help", false},
      {"-https://apps.example/", false},
      {"https://apps.example/" + std::string(5000, 'a'), false},
      {"https://me:top secret@apps.example/", false},
      {"https://me:secret@apps.example/x", true},
  };
  for (const Case& c : cases) EXPECT_EQ(device.openUrl(c.url), c.opened) << c.url;
  EXPECT_EQ(handed, (std::vector<std::string>{cases[0].url, cases[1].url, cases[9].url}));
  EXPECT_EQ(log.count("Refused to open URL (only http and https are opened): file:///etc/passwd"), 1u);
  // The handler gets the URL whole; the log shows neither user name nor password.
  EXPECT_EQ(log.count("Refused to open URL (only http and https are opened): https://***@apps.example/"), 1u);
  EXPECT_EQ(log.count("Opening URL https://***@apps.example/x"), 1u);
}

class DesktopOpenerTest : public testing::Test {
 protected:
  DesktopOpenerTest() : dir_(fs::temp_directory_path() / ("tt_opener_" + std::to_string(::getpid()))) {
    fs::create_directories(dir_);
    // A stand-in xdg-open that waits until it is let go (3 s at most), then writes its
    // arguments one a line.
    const fs::path fake = dir_ / "xdg-open";
    std::ofstream(fake) << "#!/bin/sh\ni=0\n"
                        << "while [ ! -e '" << (dir_ / "go").string()
                        << "' ] && [ $i -lt 300 ]; do sleep 0.01; i=$((i+1)); done\n"
                        << "printf '%s\\n' \"$#\" \"$@\" > '" << (dir_ / "args.tmp").string() << "'\n"
                        << "mv '" << (dir_ / "args.tmp").string() << "' '" << (dir_ / "args").string() << "'\n";
    fs::permissions(fake, fs::perms::owner_all);
    const char* path = std::getenv("PATH");
    oldPath_ = path ? path : "";
    ::setenv("PATH", (dir_.string() + ":" + oldPath_).c_str(), 1);
  }
  ~DesktopOpenerTest() override {
    std::ofstream(dir_ / "go");  // never leave the stand-in waiting
    ::setenv("PATH", oldPath_.c_str(), 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  std::string waitForArgs() {
    for (int i = 0; i < 500 && !fs::exists(dir_ / "args"); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::ifstream in(dir_ / "args");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  fs::path dir_;
  std::string oldPath_;
};

TEST_F(DesktopOpenerTest, HandsTheUrlOnAsOneArgumentWithoutWaitingForTheOpener) {
  const std::string url = "https://apps.example/x?id=a&b=$(touch pwned);c|d";
  ASSERT_TRUE(engine::openUrlWithDesktop(url));
  // The opener is still waiting to be let go, and the call has already returned.
  EXPECT_FALSE(fs::exists(dir_ / "args"));
  std::ofstream(dir_ / "go");
  EXPECT_EQ(waitForArgs(), "1\n" + url + "\n");
  EXPECT_FALSE(fs::exists("pwned"));
}

}  // namespace

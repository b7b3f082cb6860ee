// House-ad slot views: hidden until their set is ready, following each new set, opening the ad.

#include "game/houseads/call.h"

#include "game/houseads/house_ads_fixture.h"

namespace {

using houseads_testing::Entry;
using houseads_testing::storeUrl;
using houseads_testing::usualBackFeed;
using houseads_testing::usualMainFeed;

std::string view(const std::string& name, int slot, bool back = false) {
  return R"({"name": ")" + name + R"(", "components": [{"type": "UiRect"}, {"type": "RawImage"},
    {"type": "Button", "onClick": [{"target": "Canvas/)" +
         name + R"(", "component": "Call", "method": "FncBtnPress"}]},
    {"type": "Call", "Slot_Number": )" +
         std::to_string(slot) + R"(, "isBackAd": )" + (back ? "true" : "false") + "}]}";
}

const std::string kViews = R"(, {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [)" +
                           view("Main1", 1) + "," + view("Main2", 2) + "," + view("Back1", 1, true) + "," +
                           view("Outside", 9) + "]}";

class CallTest : public houseads_testing::HouseAdsFixture {
 protected:
  CallTest() { serveFeeds(usualMainFeed(), usualBackFeed()); }
  game::Call& call(const std::string& name) { return *obj("Canvas/" + name)->getComponent<game::Call>(); }
  engine::RawImage& image(const std::string& name) { return *obj("Canvas/" + name)->getComponent<engine::RawImage>(); }
  void tap(const std::string& name) { obj("Canvas/" + name)->getComponent<engine::Button>()->click(); }
  size_t opened() { return eng().device().openedUrls().size(); }
};

TEST_F(CallTest, AViewIsTransparentAndUntappableUntilItsSetIsReadyAndShowsItsBannerWithinTwoFrames) {
  auto& ads = startService({}, kViews);
  EXPECT_EQ(image("Main1").color, engine::Color::clear());
  // Frame by frame until the main set completes, at the end of some frame.
  ASSERT_TRUE(runUntil([&] {
    if (ads.fronadReady()) return true;
    EXPECT_EQ(image("Main1").color, engine::Color::clear());
    tap("Main1");
    EXPECT_EQ(opened(), 0u);
    return false;
  }));
  frames(2);
  EXPECT_TRUE(call("Main1").shown());
  EXPECT_EQ(image("Main1").texture, ads.GetAdTexture(1, false));
  EXPECT_EQ(image("Main1").texture->width(), 12);
  EXPECT_EQ(image("Main1").color, engine::Color::white());
  tap("Main1");
  ASSERT_EQ(opened(), 1u);
  EXPECT_EQ(eng().device().openedUrls().back(), storeUrl("a1b"));

  ASSERT_TRUE(runUntil([&] { return call("Back1").shown(); }));
  EXPECT_EQ(image("Back1").texture, ads.GetAdTexture(1, true));
  tap("Back1");
  EXPECT_EQ(eng().device().openedUrls().back(), ads.GetAdURL(1, true));
}

TEST_F(CallTest, AfterAResetAViewKeepsItsPictureIgnoresTapsAndThenShowsTheRotatedBanner) {
  auto& ads = startService({{"isAd1", true}}, kViews);
  ASSERT_TRUE(bothReady()) << logText();
  frames(2);
  const auto before = image("Main1").texture;
  ASSERT_EQ(before->width(), 12);

  // While the set is rebuilt the view keeps its picture, for at least the frame after the reset.
  ads.ResetMainBanners();
  EXPECT_FALSE(ads.fronadReady());
  tap("Main1");
  EXPECT_EQ(opened(), 0u);
  frames(1);
  EXPECT_EQ(image("Main1").texture, before);
  EXPECT_EQ(image("Main1").color, engine::Color::white());

  ASSERT_TRUE(runUntil([&] { return ads.fronadReady(); }));
  frames(2);
  EXPECT_EQ(image("Main1").texture->width(), 11);
  tap("Main1");
  EXPECT_EQ(eng().device().openedUrls().back(), storeUrl("a1a"));
}

TEST_F(CallTest, AViewLeftOutByIncludedScreenIdsShowsTheEmptyPlaceholderOpaqueAndStillOpensItsAd) {
  startService({{"includedScreenIDs", {1}}}, kViews);
  ASSERT_TRUE(bothReady()) << logText();
  frames(2);
  EXPECT_TRUE(call("Main2").shown());
  ASSERT_NE(image("Main2").texture, nullptr);
  EXPECT_TRUE(image("Main2").texture->empty());
  EXPECT_EQ(image("Main2").color, engine::Color::white());
  tap("Main2");
  EXPECT_EQ(eng().device().openedUrls().back(), storeUrl("a2b"));
}

TEST_F(CallTest, AViewWhoseImageFailedStaysTransparentAndUntappable) {
  const std::string png = houseads_testing::pngOf(12, 2);
  struct Case {
    const char* what;
    std::function<void(std::vector<Entry>&)> arrange;
  };
  const Case cases[] = {
      {"an image that is not there", [](std::vector<Entry>& feed) { feed[3].imgurl = "img/missing.png?1"; }},
      {"a truncated image",
       [&](std::vector<Entry>&) { server.serve("/feeds/img/a1b.png", png.substr(0, png.size() / 2), "image/png"); }},
      {"a local file named by a web feed", [](std::vector<Entry>& feed) { feed[3].imgurl = "file:///etc/hosts"; }},
      {"an image host that never answers", [&](std::vector<Entry>&) { server.serveSilence("/feeds/img/a1b.png"); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const size_t before = opened();
    auto feed = usualMainFeed();
    serveImage("/feeds/img/a1b.png", 12);
    c.arrange(feed);
    serveFeeds(feed, usualBackFeed());
    auto& ads = startService({}, kViews);
    engine::DownloadLimits quick = engine::DownloadLimits::image();
    quick.timeoutSeconds = 0.5;
    ads.setDownloadLimits(engine::DownloadLimits::feed(), quick);
    ASSERT_TRUE(bothReady()) << logText();
    frames(3);
    ASSERT_EQ(ads.GetAdTexture(1, false), nullptr);
    EXPECT_FALSE(call("Main1").shown());
    EXPECT_EQ(image("Main1").color, engine::Color::clear());
    tap("Main1");
    EXPECT_EQ(opened(), before) << "a tap on the invisible view opened " << eng().device().openedUrls().back();
    // Its neighbour, whose image came, still opens its store page.
    tap("Main2");
    EXPECT_EQ(opened(), before + 1);
  }
}

TEST_F(CallTest, ATappedAdUrlIsLoggedOnOneLineAndWithoutItsPassword) {
  auto feed = usualMainFeed();
  feed[3].adurl = "https://me:secret@apps.tarnwick.example/store/apps/details?id=com.tarnwick.a1b";
  feed[1].adurl = storeUrl("a2b") + "\nerror: the store page was forged";
  serveFeeds(feed, usualBackFeed());
  // The log file as the game writes it: one line per log call.
  std::string file;
  eng().log().addSink([&](const engine::LogLine& l) { file += l.text + "\n"; });
  startService({}, kViews);
  ASSERT_TRUE(bothReady()) << logText();
  frames(2);
  tap("Main1");
  tap("Main2");
  EXPECT_EQ(eng().device().openedUrls(), std::vector<std::string>{feed[3].adurl});
  EXPECT_TRUE(logged("Opening URL https://***@apps.tarnwick.example/store/apps/details?id=com.tarnwick.a1b"))
      << logText();
  EXPECT_TRUE(
      logged("Refused to open URL (only http and https are opened): "
             "https://apps.tarnwick.example/store/apps/details?id=com.tarnwick.a2b"
             "\\nerror: the store page was forged"))
      << logText();
  EXPECT_EQ(file.find("secret"), std::string::npos);
  EXPECT_EQ(file.find("\nerror: the store page was forged"), std::string::npos) << file;
}

TEST_F(CallTest, EmptyAdUrlsBannersOutsideTheSetAndMissingPartsDoNothing) {
  auto feed = usualMainFeed();
  feed[3].adurl = feed[4].adurl = "";
  serveFeeds(feed, usualBackFeed());
  startService({}, kViews + R"(, {"name": "Bare", "components": [{"type": "Call"}]})");
  EXPECT_TRUE(logged("Call on /Bare: the object has no RawImage to show its banner on"));
  ASSERT_TRUE(bothReady()) << logText();
  frames(2);
  EXPECT_TRUE(call("Main1").shown());
  tap("Main1");
  EXPECT_FALSE(call("Outside").shown());
  EXPECT_EQ(image("Outside").color, engine::Color::clear());
  tap("Outside");
  obj("Bare")->getComponent<game::Call>()->FncBtnPress();
  EXPECT_EQ(opened(), 0u);
  EXPECT_EQ(logCount("Refused to open URL (only http and https are opened): "), 0u);
}

TEST_F(CallTest, WithoutAServiceAViewStaysHidden) {
  loadSceneJson(R"({"objects": [)" + kViews.substr(2) + "]}");
  frames(3);
  EXPECT_FALSE(call("Main1").shown());
  EXPECT_EQ(image("Main1").color, engine::Color::clear());
  tap("Main1");
  EXPECT_EQ(opened(), 0u);
}

}  // namespace

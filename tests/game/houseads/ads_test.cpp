// The house-ad service against real feeds: a local HTTP server and file:/// URLs.

#include "game/houseads/ads.h"

#include <filesystem>
#include <set>

#include "engine/core/progress_store.h"
#include "game/houseads/house_ads_fixture.h"
#include "game/houseads/image_cache_files.h"
#include "sdk/android/java_vm.h"

namespace {

using houseads_testing::Entry;
using houseads_testing::feedText;
using houseads_testing::storeUrl;
using houseads_testing::usualBackFeed;
using houseads_testing::usualMainFeed;
using testing::HasSubstr;
namespace fs = std::filesystem;

// Serves the usual pair of feeds before each test. A test that needs other content replaces it on
// the server and then starts the service; starting another service in the same test fetches the
// feeds again but finds the cache folder as the last one left it.
class AdsTest : public houseads_testing::HouseAdsFixture {
 protected:
  AdsTest() { serveFeeds(usualMainFeed(), usualBackFeed()); }

  // Counts by path without the query, so requests for "a1b.png?1" and "a1b.png?2" add up under one
  // name.
  int imageRequests(const std::string& name) { return server.requestCount("/feeds/img/" + name + ".png"); }
  int allImageRequests() {
    int n = 0;
    for (const std::string name : {"a1a", "a1b", "a2a", "a2b", "a3a", "b1", "b2", "b3", "b4", "b1again"})
      n += imageRequests(name);
    return n;
  }
  fs::path cacheDir() { return eng().device().persistentDataPath(); }
  // Read in binary mode, since a newline conversion would change the image bytes.
  static std::string fixtureImage(const std::string& name) {
    std::ifstream in(std::string(TT_TEST_FIXTURES) + "/images/" + name, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
  }
  static std::vector<std::string> urls(const std::vector<std::string>& apps) {
    std::vector<std::string> out;
    for (const auto& a : apps) out.push_back(storeUrl(a));
    return out;
  }
};

TEST_F(AdsTest, ATwoEntrySlotRotatesWhenItsCounterIsSavedAndStaysOnEntryOneWhenNot) {
  // isAd1 turns on the saved counter of slot 1. The store keys count from zero, so slot 1 is
  // IAS_ADSlot_0.
  auto& ads = startService({{"isAd1", true}});
  ASSERT_TRUE(bothReady()) << logText();
  struct Run {
    std::vector<std::string> apps;
    std::vector<int> widths;
    // The counter moves on before it picks: with nothing stored the first run shows entry 1 (a1b)
    // and saves 1, the next passes the end, shows entry 0 (a1a) and saves 0. Slot 2 saves nothing
    // and so lands on entry 1 in each run.
    int savedSlot1;
  };
  // Slot 1 switches on, slot 2 switches off, slot 3 has one entry.
  const Run runs[] = {{{"a1b", "a2b", "a3a"}, {12, 22, 31}, 1},
                      {{"a1a", "a2b", "a3a"}, {11, 22, 31}, 0},
                      {{"a1b", "a2b", "a3a"}, {12, 22, 31}, 1}};
  for (size_t i = 0; i < std::size(runs); ++i) {
    SCOPED_TRACE("run " + std::to_string(i + 1));
    if (i > 0) {
      // The first run is the service's own start. Later ones are resets, which must drop the ready
      // flag at once so that no one reads a half-built set.
      ads.ResetMainBanners();
      EXPECT_FALSE(ads.fronadReady());
      ASSERT_TRUE(runUntil([&] { return ads.fronadReady(); }));
    }
    EXPECT_EQ(ads.frontAdURL(), urls(runs[i].apps));
    EXPECT_EQ(widths(ads.frontBannerTex()), runs[i].widths);
    EXPECT_EQ(ads.GetAdURL(1, false), storeUrl(runs[i].apps[0]));
    EXPECT_EQ(ads.GetAdTexture(2, false)->width(), runs[i].widths[1]);
    EXPECT_EQ(eng().store().getInt("IAS_ADSlot_0"), runs[i].savedSlot1);
    EXPECT_FALSE(eng().store().find("IAS_ADSlot_1"));
    EXPECT_FALSE(eng().store().find("IAS_ADSlot_2"));
  }
  // Resets work from the feed already read; they do not download it again.
  EXPECT_EQ(server.requestCount("/feeds/Main.json"), 1);
}

TEST_F(AdsTest, ACounterAtOrBeyondAShrunkenSlotRestartsItAtEntryZero) {
  // Both slots have two entries. A stored 5 is far past the end and a stored 1 is the last entry,
  // so stepping either on leaves the range and both restart at 0.
  eng().store().setInt("IAS_ADSlot_0", 5);
  eng().store().setInt("IAS_ADSlot_1", 1);
  auto& ads = startService({{"isAd1", true}, {"isAd2", true}});
  ASSERT_TRUE(bothReady()) << logText();
  EXPECT_EQ(ads.frontAdURL(), urls({"a1a", "a2a", "a3a"}));
  EXPECT_EQ(eng().store().getInt("IAS_ADSlot_0"), 0);
  EXPECT_EQ(eng().store().getInt("IAS_ADSlot_1"), 0);
}

TEST_F(AdsTest, AnAllInstalledSlotIsFilledByTheRepeatedRunWhileOtherSlotsStillLeaveInstalledAppsOut) {
  // Both apps of slot 1 are installed, so the first run finds nothing to show there. Slot 2 and
  // the back screen have two installed apps between them and the rest of their choice left open.
  setInstalled({"com.tarnwick.a1a", "com.tarnwick.a1b", "com.tarnwick.a2b", "com.tarnwick.b1", "com.tarnwick.b2"});
  auto& ads = startService();
  ASSERT_TRUE(bothReady()) << logText();
  EXPECT_EQ(ads.InstalledApps(), (std::vector<std::string>{"com.tarnwick.a1a", "com.tarnwick.a1b", "com.tarnwick.a2b",
                                                           "com.tarnwick.b1", "com.tarnwick.b2"}));
  // Slot 1 has both entries back (counter 1), slot 2 keeps only its uninstalled one.
  EXPECT_EQ(ads.frontAdURL(), urls({"a1b", "a2a", "a3a"}));
  // The back screen had two uninstalled apps; the top-up adds the installed ones, each once.
  EXPECT_THAT(ads.backAdBannerURL(), testing::UnorderedElementsAreArray(urls({"b1", "b2", "b3", "b4"})));
}

TEST_F(AdsTest, IncludedScreenIdsLoadOnlyThoseSlotsImagesAndLeaveTheOthersTheirPlaceholders) {
  auto& ads = startService({{"includedScreenIDs", {1, 3}}});
  ASSERT_TRUE(bothReady()) << logText();
  EXPECT_EQ(ads.frontAdURL(), urls({"a1b", "a2b", "a3a"}));
  // Slot 2 still gets its URL, but its texture is an empty placeholder of width 0. That differs
  // from a failed download, which leaves a null texture.
  EXPECT_EQ(widths(ads.frontBannerTex()), (std::vector<int>{12, 0, 31}));
  ASSERT_NE(ads.GetAdTexture(2, false), nullptr);
  EXPECT_TRUE(ads.GetAdTexture(2, false)->empty());
  EXPECT_EQ(imageRequests("a2b"), 0);
}

TEST_F(AdsTest, TheBackScreenKeepsEveryAppOnceShufflesThemAndLoadsTheFirstThree) {
  auto& ads = startService();
  ASSERT_TRUE(bothReady()) << logText();
  // Three of four apps fit, so a draw leaves one out. If the shuffle is even, the chance that the
  // same app is left out of all 12 draws is 4 * (1/4)^12, about one in four million.
  std::set<std::string> everFirstThree;
  for (int reset = 0; reset < 12; ++reset) {
    SCOPED_TRACE("draw " + std::to_string(reset));
    if (reset > 0) {
      ads.ResetBackscreenBanners();
      ASSERT_TRUE(runUntil([&] { return ads.backReady(); }));
    }
    // The second b1 entry names an app already collected.
    EXPECT_THAT(ads.backAdBannerURL(), testing::UnorderedElementsAreArray(urls({"b1", "b2", "b3", "b4"})));
    ASSERT_EQ(ads.backAdTex().size(), 3u);
    for (int i = 1; i <= 3; ++i) {
      const std::string url = ads.GetAdURL(i, true);
      // The last digit of the URL gives the app's number, and its image is 40 plus that number
      // wide: b3 must come with a texture 43 wide. This ties URL, texture and image address at one
      // index to the same app.
      const int app = url.back() - '0';
      EXPECT_EQ(ads.GetAdTexture(i, true)->width(), 40 + app);
      EXPECT_THAT(ads.backAdURL()[static_cast<size_t>(i - 1)],
                  HasSubstr("/feeds/img/b" + std::to_string(app) + ".png?1"));
      everFirstThree.insert(url);
    }
  }
  EXPECT_EQ(everFirstThree.size(), 4u) << "each app reaches the first three in some draw";
  // The feed's second b1 entry has its own image, which is never asked for because the app was
  // already collected. The other images are fetched at most once however often they are drawn.
  EXPECT_EQ(imageRequests("b1again"), 0);
  for (const std::string name : {"b1", "b2", "b3", "b4"}) EXPECT_LE(imageRequests(name), 1) << name;
}

TEST_F(AdsTest, TheBridgesAnswersBecomeTheInstalledNames) {
  std::string tarnwick, abc;
  auto answerWith = [&] {
    // The answer captures both strings by reference, so a later assignment changes what the bridge
    // says without defining the class again. Argument 1 is the package prefix being asked for.
    auto answer = [&](const sdk::android::JavaArgs& a) -> sdk::android::JavaResult {
      return std::optional<std::string>(std::get<std::string>(a[1]) == "com.tarnwick." ? tarnwick : abc);
    };
    sdk::android::JavaVm::of(eng()).defineClass(game::LoadJarClass::kPluginClass, {{"GetPackageList", answer}});
  };
  // The class has to be defined before the service starts, since the service asks for the
  // installed packages while starting.
  answerWith();
  // Without its trailing separator the answer loses the "b" of a2b, and "com.tarnwick.a2" names
  // both apps of slot 2, which the repeated run then shows anyway.
  tarnwick = "com.tarnwick.a1a,com.tarnwick.a2b";
  auto& ads = startService();
  ASSERT_TRUE(bothReady()) << logText();
  EXPECT_EQ(ads.InstalledApps(), (std::vector<std::string>{"com.tarnwick.a1a", "com.tarnwick.a2"}));
  EXPECT_EQ(ads.frontAdURL(), urls({"a1b", "a2b", "a3a"}));

  struct Case {
    std::string tarnwick, abc;
    std::vector<std::string> names;
  };
  // An answer is trimmed, loses its last character and is split at commas; empty pieces are
  // dropped before the rest are trimmed. So "x" becomes nothing, ",," adds no name, but ", ,"
  // leaves a piece holding a blank, which trims to an empty name.
  const Case cases[] = {
      {"com.tarnwick.a1a,com.tarnwick.a2b,", "", {"com.tarnwick.a1a", "com.tarnwick.a2b"}},
      {"  com.tarnwick.a1a , com.tarnwick.a2b,\n", "com.abc.x,", {"com.tarnwick.a1a", "com.tarnwick.a2b", "com.abc.x"}},
      {"com.tarnwick.a1a,,com.tarnwick.a2b,", "", {"com.tarnwick.a1a", "com.tarnwick.a2b"}},
      // A piece of only white space is an empty name, which every ad URL contains.
      {"com.tarnwick.a1a, ,", "", {"com.tarnwick.a1a", ""}},
      {"", "", {}},
      {"   ", "", {}},
      {"x", "", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("answer '" + c.tarnwick + "'");
    tarnwick = c.tarnwick;
    abc = c.abc;
    // Each call replaces the list; names from the case before must not linger.
    ads.UpdateInstalledPackages();
    EXPECT_EQ(ads.InstalledApps(), c.names);
  }
}

TEST_F(AdsTest, AnEmptyInstalledNameCountsEveryAppAsInstalledAndTheRepeatedRunsStillFillTheSets) {
  sdk::android::JavaVm::of(eng()).defineClass(
      game::LoadJarClass::kPluginClass,
      {{"GetPackageList", [](const sdk::android::JavaArgs& a) -> sdk::android::JavaResult {
          // After the last comma is cut, "a, ,b" splits into "a", an empty name and "b". An empty
          // text is part of every URL, so the first run rejects all apps and the repeated run has
          // to fill both screens.
          return std::optional<std::string>(std::get<std::string>(a[1]) == "com.tarnwick." ? "a, ,b," : "");
        }}});
  auto& ads = startService();
  ASSERT_TRUE(bothReady()) << logText();
  EXPECT_EQ(ads.frontAdURL(), urls({"a1b", "a2b", "a3a"}));
  EXPECT_EQ(ads.backAdBannerURL().size(), 4u);
}

TEST_F(AdsTest, AResetWithEveryImageInMemoryCompletesInItsOwnFrameWithoutARequest) {
  // Three apps on the back screen, so every draw shows images already loaded.
  auto back = usualBackFeed();
  back.pop_back();
  serveFeeds(usualMainFeed(), back);
  auto& ads = startService({{"isAd1", true}});
  ASSERT_TRUE(bothReady()) << logText();
  // One rotation loads slot 1's other image; from then on both are in memory.
  ads.ResetMainBanners();
  ASSERT_TRUE(runUntil([&] { return ads.fronadReady(); }));
  const int before = allImageRequests();
  const std::string firstSlot = ads.GetAdURL(1, false);
  // Lets game time move on, so that the update times checked below can only come from the resets
  // that follow.
  runSeconds(0.5f);

  ads.ResetMainBanners();
  ads.ResetBackscreenBanners();
  EXPECT_FALSE(ads.fronadReady());
  EXPECT_FALSE(ads.backReady());
  // One frame is all a reset gets here. No download is pending, so both sets must be ready again
  // by its end.
  frames(1);
  EXPECT_TRUE(ads.fronadReady());
  EXPECT_TRUE(ads.backReady());
  EXPECT_FLOAT_EQ(ads.frontAdLastUpate(), eng().time().gameTime());
  EXPECT_FLOAT_EQ(ads.backAdLastUpate(), eng().time().gameTime());
  // The counter of slot 1 has moved on, so the reset really chose again and did not just raise the
  // flag.
  EXPECT_NE(ads.GetAdURL(1, false), firstSlot);
  EXPECT_EQ(allImageRequests(), before);
  EXPECT_EQ(server.requestCount("/feeds/Main.json"), 1);
  EXPECT_EQ(server.requestCount("/feeds/Backpress.json"), 1);
}

TEST_F(AdsTest, TheDiskCacheServesTheNextLaunchAndANewTimestampFetchesAgain) {
  startService();
  ASSERT_TRUE(bothReady()) << logText();
  EXPECT_EQ(imageRequests("a1b"), 1);
  // The number after the "?" in the image address becomes part of the file name: "a1b.png?1" is
  // kept as a1b_1.png.
  ASSERT_TRUE(fs::exists(cacheDir() / "a1b_1.png"));
  const fs::path a1b = cacheDir() / "a1b_1.png";
  // Ten days unused; reading it again makes it current.
  const int64_t now = game::ticksFromFileTime(fs::file_time_type::clock::now());
  // The device clock is fixed at one instant so that the file time written on reading can be
  // compared exactly. Ten days is short of the purge limit, so the file survives to be read.
  eng().device().setClock([now] { return now; });
  fs::last_write_time(a1b, game::fileTimeFromTicks(now - 10 * 86400 * engine::Device::kTicksPerSecond));

  startService();
  ASSERT_TRUE(bothReady()) << logText();
  EXPECT_EQ(imageRequests("a1b"), 1) << "read back from the cache file";
  EXPECT_EQ(server.requestCount("/feeds/Main.json"), 2) << "each service fetches its feeds";
  // Reading the cached file sets its time to now, which keeps an image in use from ever reaching
  // the purge age.
  EXPECT_EQ(game::ticksFromFileTime(fs::last_write_time(a1b)), now);

  auto feed = usualMainFeed();
  // A new number means a new file name, so the cached copy no longer matches and the image is
  // fetched. The old file stays in the folder until the purge finds it unused.
  feed[3].imgurl = "img/a1b.png?2";
  serveFeeds(feed, usualBackFeed());
  auto& third = startService();
  ASSERT_TRUE(bothReady()) << logText();
  EXPECT_EQ(imageRequests("a1b"), 2);
  EXPECT_TRUE(fs::exists(cacheDir() / "a1b_2.png"));
  EXPECT_TRUE(fs::exists(a1b));
  // The table is keyed by the address without its query and holds the newest number.
  EXPECT_EQ(third.CachedURLs().at(server.url("/feeds/img/a1b.png")), 2);
}

// A cache file is read back through the same decoder as a download, so what the network may not
// deliver is refused from the disk too: the file is deleted and the image fetched again.
TEST_F(AdsTest, AnUnreadableCacheFileIsDeletedAndTheImageFetchedAgain) {
  // The same picture the server delivers for a1b, so it can be compared byte for byte with the
  // file written in the end.
  const std::string png = houseads_testing::pngOf(12, 2);
  const struct {
    const char* what;
    std::string bytes;
    const char* reason;
  } cases[] = {
      {"not a picture", "not a picture", "not a PNG or JPEG image"},
      {"a truncated PNG", png.substr(0, png.size() / 2), "PNG image could not be decoded"},
      {"a PPM the asset decoder would read", "P6\n7 2\n255\n" + std::string(7 * 2 * 3, '\x40'),
       "only PNG and JPEG images are accepted, not PNM"},
      {"a JPEG with an oversized Huffman table", fixtureImage("banner-dht.jpg"), "Bogus Huffman table definition"},
      {"a 16-bit PPM with too few pixels", fixtureImage("banner-16bit.ppm"),
       "only PNG and JPEG images are accepted, not PNM"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Starts each case with the damaged file as the folder's only content; a good file left from
    // the case before would hide the failure.
    fs::remove_all(cacheDir());
    fs::create_directories(cacheDir());
    std::ofstream(cacheDir() / "a1b_1.png", std::ios::binary) << c.bytes;
    // Cleared because the checks below search the log, and an earlier case may have logged the
    // same reason.
    eng().log().clearCaptured();
    const int before = imageRequests("a1b");
    auto& ads = startService();
    ASSERT_TRUE(bothReady()) << logText();
    // The damage costs one extra request and no banner: the slot still shows its image, 12 wide,
    // and the cache then holds the downloaded bytes unchanged.
    EXPECT_EQ(ads.GetAdTexture(1, false)->width(), 12);
    EXPECT_EQ(imageRequests("a1b"), before + 1);
    EXPECT_TRUE(loggedPart("a1b_1.png is unreadable")) << logText();
    EXPECT_TRUE(loggedPart(c.reason)) << logText();
    std::ifstream in(cacheDir() / "a1b_1.png", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(bytes, png);
  }
}

TEST_F(AdsTest, ThePurgeDeletesFilesUnusedForThirtyDaysOnceBothSetsAreReadyAndOnlyOnce) {
  const int64_t now = game::ticksFromFileTime(fs::file_time_type::clock::now());
  eng().device().setClock([now] { return now; });
  const int64_t day = 86400 * engine::Device::kTicksPerSecond;
  fs::create_directories(cacheDir() / "folder");
  // The stream is a temporary that closes at the end of its statement. The time is set after that,
  // since writing would otherwise stamp the file as new.
  auto file = [&](const fs::path& p, int64_t daysOld) {
    std::ofstream(p) << "x";
    fs::last_write_time(p, game::fileTimeFromTicks(now - daysOld * day));
  };
  // The limit includes its own day: 29 days stays, 30 days goes.
  file(cacheDir() / "kept29.png", 29);
  file(cacheDir() / "gone30.png", 30);
  // The purge goes by age and not by name, so this file goes too. It does not enter subfolders or
  // leave the cache folder, so the two files set up next survive at the same age.
  file(cacheDir() / "settings.bin", 400);
  file(cacheDir() / "folder" / "old.png", 400);
  file(eng().device().dataDir() / "outside.txt", 400);

  auto& ads = startService();
  ASSERT_TRUE(bothReady()) << logText();
  EXPECT_TRUE(ads.CacheSessionCleaned());
  EXPECT_TRUE(fs::exists(cacheDir() / "kept29.png"));
  EXPECT_FALSE(fs::exists(cacheDir() / "gone30.png"));
  EXPECT_FALSE(fs::exists(cacheDir() / "settings.bin"));
  EXPECT_TRUE(fs::exists(cacheDir() / "folder" / "old.png"));
  EXPECT_TRUE(fs::exists(eng().device().dataDir() / "outside.txt"));
  EXPECT_TRUE(fs::exists(cacheDir() / "a1b_1.png"));

  // Old enough to be deleted, but created after the purge. Both sets become ready a second time
  // and the file must still be there.
  file(cacheDir() / "later.png", 40);
  ads.ResetMainBanners();
  ads.ResetBackscreenBanners();
  ASSERT_TRUE(bothReady());
  EXPECT_TRUE(fs::exists(cacheDir() / "later.png"));
}

TEST_F(AdsTest, MalformedFeedsEndTheirRunWithAnErrorLineAndLeaveTheirSetOff) {
  // 70 arrays inside the outer object, over the limit of 64 levels.
  const std::string deep = "{\"slots\": " + std::string(70, '[') + std::string(70, ']') + "}";
  std::vector<Entry> many;
  for (int i = 0; i < 1001; ++i) many.push_back({"1a", storeUrl("x"), "img/a1a.png"});
  auto entryWith = [](const std::string& member, const nlohmann::json& value) {
    nlohmann::json e = {{"slotid", "1a"}, {"adurl", storeUrl("a1a")}, {"imgurl", "img/a1a.png"}};
    // A null value means "leave the member out", so a member of the wrong type has to be given as
    // some other value, such as a number or an array.
    if (value.is_null()) e.erase(member);
    else e[member] = value;
    return nlohmann::json{{"slots", {e}}}.dump();
  };
  struct Case {
    const char* what;
    bool mainFeed;
    std::string text;
    std::string error;
    // The game's own package name, matched as part of an ad URL. The default matches no app in the
    // feeds; "com.tarnwick.a2" matches both apps of slot 2 and empties it, and the repeated run
    // does not bring the game itself back.
    std::string bundle = "com.xyz.xyz";
  };
  // Main entries are read from the last to the first and slots must rise from 1 without a gap.
  // {1a, 2a} therefore fails at slots[1], where slot 2 comes first, and {3a, 1a} at slots[0],
  // where 3 follows 1. On the back screen an ad URL needs a "=" and three distinct apps are
  // required. The user and password part of a URL appears as *** in the log.
  const Case cases[] = {
      {"not JSON", true, R"({"slots": [)", "malformed JSON at line 1"},
      {"a list at the top", true, "[]", "the feed is not a JSON object"},
      {"slots not an array", true, R"({"slots": {"slotid": "1a"}})", "\"slots\" is not an array"},
      {"an entry that is no object", true, R"({"slots": ["1a"]})", "slots[0] is not an object"},
      {"a missing member", true, entryWith("imgurl", nullptr), "slots[0] has no \"imgurl\""},
      {"a number for a string", true, entryWith("slotid", 11), "\"slotid\" is not a string"},
      {"a null adurl", false, entryWith("adurl", nlohmann::json::array()), "\"adurl\" is not a string"},
      {"a one-character slotid", true, entryWith("slotid", "1"), "shorter than two characters"},
      {"no slot digit", true, entryWith("slotid", "xa"), "has no slot digit"},
      {"slot zero", true, entryWith("slotid", "0a"), "slot 0"},
      {"slots in file order", true, feedText({{"1a", storeUrl("a1a"), "i.png"}, {"2a", storeUrl("a2a"), "i.png"}}),
       "slots[1]: slot 2 comes out of order"},
      {"a gap", true, feedText({{"3a", storeUrl("a3a"), "i.png"}, {"1a", storeUrl("a1a"), "i.png"}}),
       "slots[0]: slot 3 comes out of order or after a gap"},
      {"nesting too deep", true, deep, "nested deeper than 64"},
      {"too many entries", true, feedText(many), "holds 1001 entries, more than 1000"},
      {"a slot of only the game itself", true, feedText(usualMainFeed()), "main slot 2 (group 2) has no entry to show",
       "com.tarnwick.a2"},
      {"one slot in two groups", true,
       feedText({{"1b", storeUrl("a1b"), "i.png"}, {"2a", storeUrl("a2a"), "i.png"}, {"1a", storeUrl("a1a"), "i.png"}}),
       "main slot 1 (group 3) has no entry to show"},
      {"a back-screen URL without =", false,
       feedText({{"1a", "https://x.example/b1", "i.png"}, {"1b", "https://x.example/b2", "i.png"}}),
       "the ad URL \"https://x.example/b1\" has no \"=\""},
      {"a back-screen URL with a password", false,
       feedText({{"1a", "https://me:top secret@x.example/b1", "i.png"}, {"1b", "https://x.example/b2", "i.png"}}),
       "the ad URL \"https://***@x.example/b1\" has no \"=\""},
      {"two apps on the back screen", false,
       feedText({{"1a", storeUrl("b1"), "img/b1.png"}, {"1b", storeUrl("b2"), "img/b2.png"}}),
       "names 2 distinct apps, fewer than the 3 back-screen banners"},
      {"an empty back screen", false, R"({"slots": []})", "names 0 distinct apps"},
      {"a back-screen slotid without digit", false, entryWith("slotid", "ab"), "has no slot digit"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The wait below is for a text in the log, and several cases share one.
    eng().log().clearCaptured();
    if (c.mainFeed) {
      server.serve("/feeds/Main.json", c.text, "application/json");
      server.serve("/feeds/Backpress.json", feedText(usualBackFeed()), "application/json");
    } else {
      server.serve("/feeds/Main.json", feedText(usualMainFeed()), "application/json");
      server.serve("/feeds/Backpress.json", c.text, "application/json");
    }
    auto& ads = startService({{"BundleID", c.bundle}});
    // The undamaged feed must still become ready: each feed has its own run, and an error ends
    // only that one.
    ASSERT_TRUE(runUntil([&] { return c.mainFeed ? ads.backReady() : ads.fronadReady(); })) << logText();
    ASSERT_TRUE(runUntilLogged(c.error)) << logText();
    // A few more frames give a set that wrongly recovers the chance to show it. The error must
    // also still be the last line logged.
    frames(5);
    EXPECT_EQ(c.mainFeed ? ads.fronadReady() : ads.backReady(), false);
    EXPECT_EQ(eng().log().lines().back().level, engine::LogLevel::Error);
    EXPECT_FALSE(ads.CacheSessionCleaned());
  }
}

TEST_F(AdsTest, AMainFeedWithoutEntriesGivesAReadySetWithoutBanners) {
  // An empty list and a missing "slots" member both count as no banners at all, and the set is
  // ready. The back screen differs: there an empty list is an error, because it needs three apps.
  for (const std::string text : {R"({"slots": []})", "{}"}) {
    SCOPED_TRACE(text);
    server.serve("/feeds/Main.json", text, "application/json");
    auto& ads = startService();
    ASSERT_TRUE(bothReady()) << logText();
    EXPECT_TRUE(ads.frontAdURL().empty());
    // Asking for a slot that does not exist gives an empty URL and a null texture, so a caller has
    // to check before drawing.
    EXPECT_EQ(ads.GetAdURL(1, false), "");
    EXPECT_EQ(ads.GetAdTexture(1, false), nullptr);
  }
}

TEST_F(AdsTest, BadInputLeavesTheGameRunningAndItsProgressIntact) {
  eng().store().setInt("TotalKeys", 7);
  std::ofstream(eng().device().dataDir() / "keep.txt") << "mine";
  const std::string png = houseads_testing::pngOf(12, 2);
  // A bad feed keeps the whole front set off. A bad image costs only its own banner: the set
  // becomes ready with a null texture in slot 1.
  enum class Expect { MainOff, BannerOneMissing };
  struct Case {
    const char* what;
    // Run inside the loop after the usual content has been served again, so each case changes just
    // what it names.
    std::function<void()> arrange;
    Expect expect;
    std::string line;
  };
  const Case cases[] = {
      {"a feed that is not there", [&] { server.serve("/feeds/Main.json", "gone", "text/plain", 404); },
       Expect::MainOff, "House-ad feed not loaded: download of " + mainUrl() + " failed: HTTP 404"},
      {"a host that never answers", [&] { server.serveSilence("/feeds/Main.json"); }, Expect::MainOff,
       "House-ad feed not loaded: download of " + mainUrl() + " failed"},
      {"a feed over the size limit",
       [&] {
         // Trailing spaces keep the feed valid JSON, so its size is the only ground for refusing
         // it.
         server.serve("/feeds/Main.json", feedText(usualMainFeed()) + std::string(3000, ' '), "application/json");
       },
       Expect::MainOff, "larger than the limit of 2000 bytes"},
      {"a truncated image", [&] { server.serve("/feeds/img/a1b.png", png.substr(0, png.size() / 2), "image/png"); },
       Expect::BannerOneMissing, "House-ad image not loaded: image from " + server.url("/feeds/img/a1b.png?1")},
      {"a JPEG banner with an oversized Huffman table",
       [&] { server.serve("/feeds/img/a1b.png", fixtureImage("banner-dht.jpg"), "image/jpeg"); },
       Expect::BannerOneMissing,
       "House-ad image not loaded: image from " + server.url("/feeds/img/a1b.png?1") +
           " is unusable: JPEG image could not be decoded: Bogus Huffman table definition"},
      {"a banner in a format other than PNG or JPEG",
       [&] { server.serve("/feeds/img/a1b.png", fixtureImage("banner-16bit.ppm"), "image/x-portable-pixmap"); },
       Expect::BannerOneMissing,
       "House-ad image not loaded: image from " + server.url("/feeds/img/a1b.png?1") +
           " is unusable: only PNG and JPEG images are accepted, not PNM"},
      {"an image that is not there", [&] { server.serve("/feeds/img/a1b.png", "", "text/plain", 404); },
       Expect::BannerOneMissing, "House-ad image not loaded: download of " + server.url("/feeds/img/a1b.png?1")},
      {"an image URL ending in ..",
       [&] {
         auto feed = usualMainFeed();
         // A relative address is resolved against the feed's own, and ".." climbs out of img/,
         // which gives "/feeds/?3". The second one is absolute. Neither may end up as a file name
         // in the cache.
         feed[3].imgurl = "img/..?3";
         feed[1].imgurl = server.url("/feeds/img/..?4");
         serveFeeds(feed, usualBackFeed());
       },
       Expect::BannerOneMissing,
       "House-ad image not loaded: download of " + server.url("/feeds/?3") + " failed: HTTP 404"},
      {"a web feed naming a local file",
       [&] {
         // The file exists and holds a good picture, so the refusal can come only from the kind of
         // address. Feeds that are files themselves may name local images, as the shipped ones do.
         std::ofstream(eng().device().dataDir() / "local.png", std::ios::binary) << png;
         auto feed = usualMainFeed();
         feed[3].imgurl = game::fileUrl(eng().device().dataDir() / "local.png");
         serveFeeds(feed, usualBackFeed());
       },
       Expect::BannerOneMissing, "may only name http and https images"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // An image cached by an earlier case would be read from disk and the arranged failure would
    // never be met.
    fs::remove_all(cacheDir());
    serveFeeds(usualMainFeed(), usualBackFeed());
    serveImage("/feeds/img/a1b.png", 12);
    c.arrange();
    auto& ads = startService();
    engine::DownloadLimits feed = engine::DownloadLimits::feed(), image = engine::DownloadLimits::image();
    // Large enough for the usual feed and too small for the padded one. The half-second timeouts
    // keep the silent host from holding up the test.
    feed.maxBytes = 2000;
    feed.timeoutSeconds = image.timeoutSeconds = 0.5;
    ads.setDownloadLimits(feed, image);
    ASSERT_TRUE(runUntilLogged(c.line)) << logText();
    // The back feed is untouched in these cases and must come through whatever happens to the main
    // one.
    ASSERT_TRUE(runUntil([&] { return ads.backReady(); }));
    const uint64_t frame = eng().time().frameCount();
    frames(3);
    EXPECT_EQ(eng().time().frameCount(), frame + 3);
    if (c.expect == Expect::MainOff) {
      EXPECT_FALSE(ads.fronadReady());
      EXPECT_FALSE(ads.CacheSessionCleaned()) << "the purge waits for both sets";
    } else {
      ASSERT_TRUE(runUntil([&] { return ads.fronadReady(); }));
      EXPECT_EQ(ads.GetAdTexture(1, false), nullptr);
      EXPECT_EQ(ads.GetAdTexture(3, false)->width(), 31);
      EXPECT_FALSE(fs::exists(cacheDir() / "a1b_1.png")) << "a failed download is not cached";
    }
    // Nothing but banner files lands in the cache folder, and nothing outside it is touched.
    for (const auto& f : fs::directory_iterator(cacheDir()))
      EXPECT_THAT(f.path().filename().string(), testing::MatchesRegex("(a[123][ab]|b[1-4])_1\\.png"));
    std::set<std::string> dataFiles;
    for (const auto& f : fs::directory_iterator(eng().device().dataDir()))
      dataFiles.insert(f.path().filename().string());
    // The test wrote this file itself in one case; erasing a name that is not in the set does
    // nothing.
    dataFiles.erase("local.png");
    EXPECT_EQ(dataFiles, (std::set<std::string>{"files", "keep.txt"}));
    EXPECT_EQ(eng().store().getInt("TotalKeys"), 7);
  }
}

TEST_F(AdsTest, TheShippedFeedsWorkFromFileUrlsWithoutANetwork) {
  fs::copy(fs::path(TT_DEFAULT_ASSET_DIR) / "feeds", assetDir() / "feeds", fs::copy_options::recursive);
  // With both addresses empty in the scene and none in the settings, the service falls back to the
  // feeds in the asset folder.
  auto& ads = startService({{"frontURL", ""}, {"bacURL", ""}});
  ASSERT_TRUE(bothReady()) << logText();
  EXPECT_EQ(ads.frontURL, game::fileUrl(assetDir() / "feeds" / "Main.json"));
  EXPECT_EQ(ads.bacURL, game::fileUrl(assetDir() / "feeds" / "Backpress.json"));
  ASSERT_EQ(ads.frontAdURL().size(), 5u);
  for (int i = 1; i <= 5; ++i) {
    EXPECT_THAT(ads.GetAdURL(i, false),
                testing::StartsWith("https://apps.tarnwick.example/store/apps/details?id=com.tarnwick."));
    EXPECT_EQ(ads.GetAdTexture(i, false)->width(), 320);
    EXPECT_EQ(ads.GetAdTexture(i, false)->height(), 100);
  }
  const std::set<std::string> back(ads.backAdBannerURL().begin(), ads.backAdBannerURL().end());
  // The set drops repeats, so equal sizes prove that no app is listed twice.
  EXPECT_EQ(back.size(), ads.backAdBannerURL().size());
  EXPECT_GE(back.size(), 5u);
  for (int i = 1; i <= 3; ++i) {
    EXPECT_EQ(ads.GetAdTexture(i, true)->width(), 300);
    EXPECT_EQ(ads.GetAdTexture(i, true)->height(), 250);
    // Images read from file addresses are copied into the cache just as downloads are.
    EXPECT_TRUE(fs::exists(ads.cacheFilePath(ads.backAdURL()[static_cast<size_t>(i - 1)])));
  }
}

TEST_F(AdsTest, FeedAddressesComeFromTheSceneThenTheSettings) {
  // Each address tests one step of the order. The scene's empty frontURL gives way to the setting,
  // while its bacURL wins over a setting that leads nowhere; had the setting been used, the back
  // screen would never be ready.
  eng().settings().set("frontURL", mainUrl());
  eng().settings().set("bacURL", "http://127.0.0.1:1/nothing.json");
  auto& ads = startService({{"frontURL", ""}, {"bacURL", backUrl()}});
  ASSERT_TRUE(bothReady()) << logText();
  EXPECT_EQ(ads.frontURL, mainUrl());
  EXPECT_EQ(ads.bacURL, backUrl());
}

TEST_F(AdsTest, TheLastServiceCreatedIsTheInstanceAndFuncReqAsksOnce) {
  server.serve("/ping", "pong");
  // The extra text is added to the scene's object list, hence its leading comma. The second
  // service is created after the first and takes over as the instance.
  startService({}, R"(, {"name": "Second", "components": [{"type": "Ads"}]})");
  game::Ads* second = obj("Second")->getComponent<game::Ads>();
  EXPECT_EQ(ads(), second);
  EXPECT_EQ(eng().instance<game::HouseAdService>(), second);
  second->FuncReq(server.url("/ping"));
  ASSERT_TRUE(runUntil([&] { return server.requestCount("/ping") == 1; }));
  eng().destroyImmediate(obj("Second"));
  // Destroying the current instance leaves none: the first service still exists but does not step
  // back in.
  EXPECT_EQ(ads(), nullptr);
}

}  // namespace

/*
 * Drives the ad network's start-up on a simulated clock. Tests hand callbacks to initialize(),
 * move time on with update(), and then look at what the callbacks recorded, since answers come
 * from update() and not from initialize() itself. The same update() also steps the main-thread
 * executor, so the order of callbacks and queued work can be checked. The remaining tests cover
 * clamped settings and the stored request configuration.
 */
#include "sdk/ads/ad_network.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace sdk::ads {
namespace {

AdNetworkSettings withLatency(double seconds) {
  AdNetworkSettings s;
  s.latencySeconds = seconds;
  return s;
}

TEST(AdNetworkTest, StartCompletesAfterTheLatencyWithEveryAdapter) {
  AdNetwork network(withLatency(0.5));
  // The status is optional because a failed start calls back too, with nothing in it.
  std::vector<std::optional<InitializationStatus>> answers;
  network.initialize([&](const std::optional<InitializationStatus>& s) { answers.push_back(s); });

  network.update(0.25);
  EXPECT_TRUE(answers.empty());
  EXPECT_FALSE(network.isInitialized());
  // Two steps of 0.25 add up to exactly 0.5 in binary, so this also shows that the start completes
  // on reaching the latency, not only after passing it.
  network.update(0.25);
  ASSERT_EQ(answers.size(), 1u);
  ASSERT_TRUE(answers[0]);
  EXPECT_TRUE(network.isInitialized());

  const auto& adapters = answers[0]->adapterStatusMap;
  ASSERT_EQ(adapters.size(), 2u);
  const AdapterStatus& local = adapters.at(std::string(kLocalAdapterName));
  EXPECT_EQ(local.state, AdapterState::Ready);
  EXPECT_DOUBLE_EQ(local.latencySeconds, 0.5);
  EXPECT_FALSE(local.description.empty());
  // An adapter that is not ready does not make the start as a whole fail.
  EXPECT_EQ(adapters.at(std::string(kPartnerAdapterName)).state, AdapterState::NotReady);
  EXPECT_EQ(toString(AdapterState::Ready), "Ready");
  EXPECT_EQ(toString(AdapterState::NotReady), "NotReady");
}

TEST(AdNetworkTest, LaterStartsShareTheStatusAndCompleteOnceEach) {
  AdNetwork network(withLatency(1));
  int during = 0;
  int after = 0;
  // A callback adds 1 when it has a status and 100 when it has none, so a total of 2 proves two
  // calls, both with a status.
  network.initialize([&](const auto& s) { during += s ? 1 : 100; });
  network.update(0.5);
  network.initialize([&](const auto& s) { during += s ? 1 : 100; });
  // The clock now stands at 1, one latency after the first call but only half of one after the
  // second. Both complete here because the later call joins the start already under way.
  network.update(0.5);
  EXPECT_EQ(during, 2);

  network.initialize([&](const auto& s) { after += s ? 1 : 100; });
  EXPECT_EQ(after, 0) << "even a completed start answers from update(), not inside initialize()";
  // A step of no time is enough to deliver the answer, as the start is already complete.
  network.update(0);
  EXPECT_EQ(after, 1);
  // Further time must not repeat a callback: the total stays at 2 + 1 = 3.
  network.update(5);
  EXPECT_EQ(during + after, 3);
}

TEST(AdNetworkTest, AFailingStartGivesNoStatusEveryTime) {
  AdNetworkSettings s = withLatency(0.1);
  s.startFails = true;
  AdNetwork network(s);
  std::vector<bool> hadStatus;
  network.initialize([&](const auto& status) { hadStatus.push_back(status.has_value()); });
  network.update(0.1);
  // A failed start is not remembered as a success: asking again gives another answer without a
  // status, and the network stays uninitialized.
  network.initialize([&](const auto& status) { hadStatus.push_back(status.has_value()); });
  network.update(0.1);
  EXPECT_EQ(hadStatus, (std::vector<bool>{false, false}));
  EXPECT_FALSE(network.isInitialized());
}

// With the main-thread setting, network callbacks queue behind executor work handed over earlier;
// without it they come first, in the phase that stands in for the network's own thread. Work the
// callbacks hand the executor runs at its next step in either case.
TEST(AdNetworkTest, CallbacksRunFromUpdateInTheOrderTheMainThreadSettingGives) {
  const struct {
    bool onMainThread;
    std::vector<std::string> firstUpdate;
  } cases[] = {
      {true, {"earlier work", "start completion"}},
      {false, {"start completion", "earlier work"}},
  };
  for (const auto& c : cases) {
    // With no latency the start is due at the first update, so only the main-thread setting
    // decides the order.
    AdNetwork network(withLatency(0));
    network.setRaiseEventsOnMainThread(c.onMainThread);
    EXPECT_EQ(network.raisesEventsOnMainThread(), c.onMainThread);
    std::vector<std::string> ran;
    network.initialize([&](const auto&) {
      ran.push_back("start completion");
      network.mainThreadExecutor().run([&] { ran.push_back("follow-up"); });
    });
    network.mainThreadExecutor().run([&] { ran.push_back("earlier work"); });
    EXPECT_TRUE(ran.empty());

    network.update(0.016);
    std::vector<std::string> expected = c.firstUpdate;
    // Off the main thread the callback runs before the executor's step, which then picks up the
    // follow-up in the same update. On it, the callback is itself part of that step, so the
    // follow-up waits for the second update.
    if (!c.onMainThread) expected.push_back("follow-up");
    EXPECT_EQ(ran, expected) << "main thread " << c.onMainThread;
    network.update(0.016);
    expected = c.firstUpdate;
    expected.push_back("follow-up");
    EXPECT_EQ(ran, expected) << "main thread " << c.onMainThread;
  }
}

TEST(AdNetworkTest, AnUpdateFromInsideACallbackDoesNothing) {
  AdNetwork network(withLatency(0));
  network.setRaiseEventsOnMainThread(true);
  int starts = 0;
  network.initialize([&](const auto&) {
    ++starts;
    network.initialize([&](const auto&) { ++starts; });
    // If this nested call took effect, the clock would jump by 100 and the inner start could
    // complete at once. The count of 1 and the time of 1 below show that neither happens.
    network.update(100);
  });
  network.update(1);
  EXPECT_EQ(starts, 1);
  EXPECT_DOUBLE_EQ(network.now(), 1);
  // The start requested inside the callback was kept, and the next outer update answers it.
  network.update(1);
  EXPECT_EQ(starts, 2);
}

TEST(AdNetworkTest, SettingsOutOfRangeAreReportedAndClamped) {
  AdNetworkSettings s;
  s.fillRate = 3;
  s.latencySeconds = -2;
  std::vector<std::string> reported;
  AdNetwork network(s, {}, [&](const std::string& m) { reported.push_back(m); });
  // Two settings are out of range, yet one report is expected. The clamped values are 1 for a fill
  // rate of 3 and 0 for a latency of -2.
  ASSERT_EQ(reported.size(), 1u);
  EXPECT_NE(reported[0].find("fillRate"), std::string::npos) << reported[0];
  EXPECT_DOUBLE_EQ(network.settings().fillRate, 1);
  EXPECT_DOUBLE_EQ(network.settings().latencySeconds, 0);
}

TEST(AdNetworkTest, RequestConfigurationStartsUnsetAndIsKept) {
  AdNetwork network;
  EXPECT_TRUE(network.requestConfiguration().testDeviceIds.empty());
  EXPECT_EQ(network.requestConfiguration().tagForChildDirectedTreatment, Tag::Unspecified);
  EXPECT_EQ(network.requestConfiguration().tagForUnderAgeOfConsent, Tag::Unspecified);
  EXPECT_EQ(network.requestConfiguration().maxAdContentRating, MaxAdContentRating::Unspecified);

  RequestConfiguration config;
  // Only two fields are set, and the same two are read back after the configuration is stored.
  config.testDeviceIds = {"device-1"};
  config.maxAdContentRating = MaxAdContentRating::T;
  network.setRequestConfiguration(config);
  EXPECT_EQ(network.requestConfiguration().testDeviceIds, config.testDeviceIds);
  EXPECT_EQ(network.requestConfiguration().maxAdContentRating, MaxAdContentRating::T);
}

}  // namespace
}  // namespace sdk::ads

// A long headless ride with traffic: the ride scene with the bike on the autopilot round its
// block, for a number of minutes of game time (10 unless given). Every second it counts the
// traffic cars under "CarContainer" and notes how long each has stood still; it reads the
// process's resident memory at the end of the first period and at the end.
//
//   traffic_soak_bench [--minutes N] [--from MINUTE] [--seed N] [--json] [--trace] [--no-autopilot]
//
// Figures over the minutes from --from (2 unless given) to the end: the car count's mean, least
// and most and their spread from the mean, the longest any car stood still, and the growth of
// resident memory. --trace prints every car standing still for more than 15 s. The ride is one
// trajectory of many cars meeting: --seed draws another (1 unless given) to see how much a
// figure owes to the draw.

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "app/runner.h"
#include "engine/core/engine.h"
#include "engine/core/progress_store.h"
#include "game/ride/timer_reduce.h"
#include "sdk/city/traffic_car.h"
#include "sdk/city/traffic_network.h"

namespace {

double residentMiB() {
  std::ifstream in("/proc/self/statm");
  long pages = 0, resident = 0;
  in >> pages >> resident;
  return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

}  // namespace

int main(int argc, char** argv) {
  double minutes = 10, from = 2;
  bool json = false, trace = false, autopilot = true;
  unsigned long long seed = 1;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--minutes" && i + 1 < argc) minutes = std::atof(argv[++i]);
    else if (a == "--from" && i + 1 < argc) from = std::atof(argv[++i]);
    else if (a == "--seed" && i + 1 < argc) seed = std::strtoull(argv[++i], nullptr, 10);
    else if (a == "--json") json = true;
    else if (a == "--trace") trace = true;
    else if (a == "--no-autopilot") autopilot = false;
    else {
      std::fprintf(stderr,
                   "usage: traffic_soak_bench [--minutes N] [--from MINUTE] [--seed N] [--json] [--trace] "
                   "[--no-autopilot]\n");
      return 2;
    }
  }
  auto e = app::makeEngine(TT_DEFAULT_ASSET_DIR, true);
  e->random().reseed(seed);
  // An error in a car's step would leave it standing: say so.
  int errors = 0;
  e->log().addSink([&errors, trace](const engine::LogLine& l) {
    if (l.level == engine::LogLevel::Error && ++errors <= 20) std::fprintf(stderr, "error: %s\n", l.text.c_str());
    // The spawner's passes: how many it placed, or that it left the cars as they were.
    if (trace && (l.text == "returning" || l.text.ends_with(" vehicles were instantiated")))
      std::fprintf(stderr, "spawner: %s\n", l.text.c_str());
  });
  e->setStore(engine::ProgressStore::inMemory(e->log()));
  e->settings().load(e->assetDir() / "settings.json", {}, e->log());
  e->device().setScreen(1280, 720, 96);
  if (!e->loadSceneNow("GamePlay")) return 1;
  engine::Component* pilot = e->firstActiveComponent(*e->types().find("Autopilot"));
  if (!pilot) {
    std::fprintf(stderr, "traffic_soak_bench: the ride has no autopilot\n");
    return 1;
  }
  if (autopilot) pilot->type().field("engaged")->parse(*pilot, "true");

  const float dt = 1.0f / 60.0f;
  const int perSecond = 60;
  const int seconds = static_cast<int>(minutes * 60);
  std::vector<int> counts;
  float longestStill = 0;
  std::string longestWhere;
  double rssStart = 0, rssEnd = 0;
  const auto t0 = std::chrono::steady_clock::now();
  for (int s = 1; s <= seconds; ++s) {
    for (int f = 0; f < perSecond; ++f) e->frame(dt);
    // The ride freezes when the fuel runs out: keep the tank full, as a rider who refills would.
    if (auto* fuel = e->findFirst<game::TimerReduce>()) fuel->timeLeft = fuel->temp;
    engine::Object* container = e->find("CarContainer");
    int cars = 0;
    if (container)
      for (engine::Object* c : container->children()) cars += c->destroyed() ? 0 : 1;
    if (s == static_cast<int>(from * 60)) rssStart = residentMiB();
    if (s <= from * 60) continue;
    counts.push_back(cars);
    if (trace && s % 5 == 0) {
      std::map<std::string, int> modes;
      for (auto* car : e->findAllComponents<sdk::city::TrafficCar>()) modes[car->modeName()]++;
      std::string m;
      for (auto& [k, v] : modes) m += " " + k + "=" + std::to_string(v);
      engine::Object* bike = e->findWithTag("Player");
      const engine::Vec3 bp = bike ? bike->transform().position() : engine::Vec3{};
      std::fprintf(stderr, "count t=%d %d bike(%.0f,%.0f)%s\n", s, cars, bp.x, bp.z, m.c_str());
    }
    for (auto* car : e->findAllComponents<sdk::city::TrafficCar>()) {
      const float still = car->stillFor();
      if (still > longestStill) {
        longestStill = still;
        const engine::Vec3 p = car->transform().position();
        char where[160];
        std::snprintf(where, sizeof where, "%s at (%.1f, %.1f, %.1f), %s", car->object().name().c_str(), p.x, p.y, p.z,
                      car->modeName().c_str());
        longestWhere = where;
      }
      if (trace && still > 15 && std::fmod(still, 10.0f) >= 5 && std::fmod(still, 10.0f) < 6) {
        const engine::Vec3 p = car->transform().position();
        const engine::Object* w = car->waitingFor();
        const auto* wc = w ? w->getComponent<sdk::city::TrafficCar>() : nullptr;
        std::fprintf(stderr,
                     "t=%d s: %s #%llu still %.0f s at (%.1f, %.1f, %.1f) mode %s clear %.1f target %.1f held by %s "
                     "(#%llu)\n",
                     s, car->object().name().c_str(), static_cast<unsigned long long>(car->serial()), still, p.x, p.y,
                     p.z, car->modeName().c_str(), car->clearAhead(), car->targetKmh(), car->heldBy().c_str(),
                     static_cast<unsigned long long>(wc ? wc->serial() : 0));
      }
    }
  }
  rssEnd = residentMiB();
  if (trace) {
    if (engine::Object* bike = e->findWithTag("Player")) {
      const engine::Vec3 p = bike->transform().position();
      std::fprintf(stderr, "bike at (%.1f, %.1f, %.1f)\n", p.x, p.y, p.z);
    }
    for (auto* car : e->findAllComponents<sdk::city::TrafficCar>()) {
      const engine::Vec3 p = car->transform().position(), f = car->transform().forward();
      const engine::Object* w = car->waitingFor();
      const auto* wc = w ? w->getComponent<sdk::city::TrafficCar>() : nullptr;
      std::fprintf(stderr,
                   "#%llu %s (%.1f, %.1f) heading (%.2f, %.2f) %s still %.0f clear %.1f target %.1f waits for #%llu "
                   "held by %s\n",
                   static_cast<unsigned long long>(car->serial()), car->object().name().c_str(), p.x, p.z, f.x, f.z,
                   car->modeName().c_str(), car->stillFor(), car->clearAhead(), car->targetKmh(),
                   static_cast<unsigned long long>(wc ? wc->serial() : 0), car->heldBy().c_str());
    }
  }
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  double mean = 0;
  for (int c : counts) mean += c;
  mean = counts.empty() ? 0 : mean / static_cast<double>(counts.size());
  const int least = counts.empty() ? 0 : *std::min_element(counts.begin(), counts.end());
  const int most = counts.empty() ? 0 : *std::max_element(counts.begin(), counts.end());
  const double spread = mean > 0 ? std::max(mean - least, most - mean) / mean * 100 : 0;
  const double growth = rssStart > 0 ? (rssEnd - rssStart) / rssStart * 100 : 0;
  const unsigned long long replaced = sdk::city::TrafficNetwork::of(*e).replacements();
  if (json) {
    std::printf(
        "{\"minutes\": %.1f, \"from_minute\": %.1f, \"cars_mean\": %.1f, \"cars_min\": %d, \"cars_max\": %d, "
        "\"cars_spread_pct\": %.1f, \"longest_still_s\": %.1f, \"rss_start_mib\": %.1f, \"rss_end_mib\": %.1f, "
        "\"rss_growth_pct\": %.2f, \"cars_put_back_on_lane\": %llu, \"wall_s\": %.1f}\n",
        minutes, from, mean, least, most, spread, longestStill, rssStart, rssEnd, growth, replaced, wall);
  } else {
    std::printf("%.1f minutes of riding with traffic (figures from minute %.1f on), %.1f s on the clock\n", minutes,
                from, wall);
    std::printf("  cars: mean %.1f, least %d, most %d: within %.1f %% of the mean\n", mean, least, most, spread);
    std::printf("  longest standstill of a car: %.1f s (%s); %llu times a stuck car went back onto its lane\n",
                longestStill, longestWhere.c_str(), replaced);
    std::printf("  resident memory: %.1f MiB at minute %.1f, %.1f MiB at the end (%+.2f %%)\n", rssStart, from, rssEnd,
                growth);
  }
  return 0;
}

// The crash: a bike and rider hitting the street. Kept apart from the other recipes.

#include <cmath>

#include "sounds.h"

namespace sound_gen {

Sound crash() {
  constexpr int rate = 44100;
  using Kind = Biquad::Kind;
  Rng rng(0xC4A5);
  Buffer b = silence(1.6, rate);
  // The hit: a low body thump with a short burst of broadband noise.
  Buffer thud = noise(b.size(), rng);
  filterOnce(thud, Biquad(Kind::LowPass, 900, 0.707, rate));
  for (size_t i = 0; i < b.size(); ++i) {
    const double t = static_cast<double>(i) / rate;
    b[i] += static_cast<float>(0.9 * pluck(t, 0.002, 0.07) * thud[i] +
                               0.8 * pluck(t, 0.001, 0.09) * std::sin(kTau * 55 * t));
  }
  // Metal and plastic: ringing clanks of a few partials, scattered over the first half second.
  for (int k = 0; k < 9; ++k) {
    const double when = 0.01 + 0.5 * std::pow(rng.uniform(), 1.5);
    const double hz = rng.uniform(700, 2600);
    const double tau = rng.uniform(0.03, 0.09);
    const double amp = rng.uniform(0.15, 0.35) * (1 - when);
    addEvent(b, rate, when, tau * 6, false, [=](double t) {
      const double e = pluck(t, 0.0005, tau);
      return amp * e *
             (std::sin(kTau * hz * t) + 0.6 * std::sin(kTau * hz * 2.76 * t) + 0.3 * std::sin(kTau * hz * 5.4 * t));
    });
  }
  // Scraping along the road: filtered noise that fades as the slide ends.
  Buffer scrape = noise(b.size(), rng);
  filterOnce(scrape, Biquad(Kind::BandPass, 1800, 0.9, rate));
  for (size_t i = 0; i < b.size(); ++i) {
    const double t = static_cast<double>(i) / rate;
    const double wobble = 0.7 + 0.3 * std::sin(kTau * 13 * t);
    b[i] += static_cast<float>(0.5 * wobble * pluck(t - 0.05, 0.05, 0.45) * scrape[i]);
  }
  filterOnce(b, Biquad(Kind::HighPass, 30, 0.707, rate));
  removeDc(b);
  fadeOut(b, rate, 0.3);
  normalizePeak(b, 0.85);
  return {"crash.wav", rate, false, "bike and rider hitting the street: thump, clanks and a scrape, 1.6 s", b};
}

}  // namespace sound_gen

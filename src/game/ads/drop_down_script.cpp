/*
 * Fills the three pickers, joins the picked entries into a text, parses that text back into a date
 * and stores the age. Each picker change runs OkButton, which shows the confirm button once the
 * date is complete and real; SelectButton then stores the age, asks for ads and starts the timed
 * Wait sequence. The stored number AgedSaved links the steps: Main sets it, onStart reads it to
 * decide whether the panel appears, and Wait goes on only when it is set.
 */
#include "game/ads/drop_down_script.h"

#include <array>
#include <charconv>
#include <chrono>

#include "engine/core/progress_store.h"
#include "game/ads/ad_service.h"
#include "game/ads/admob_ads_custom.h"

namespace game {

namespace {

namespace chr = std::chrono;

// These names serve as picker entries and are matched again in DateFromText, where the position
// gives the month number, so both the order and the spelling matter.
constexpr std::array<const char*, 12> kMonthNames = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr int kFirstYear = 1950;
constexpr int kLastYear = 2019;
// A leap year, for a day checked before the year is chosen: 29 February may still be real.
constexpr int kAnyLeapYear = 2000;

chr::year_month_day toCalendar(engine::Date d) {
  return chr::year{d.year} / chr::month{static_cast<unsigned>(d.month)} / chr::day{static_cast<unsigned>(d.day)};
}

// Moving by months or years keeps the day, except one the target month lacks: that becomes its last.
chr::year_month_day lastDayIfMissing(chr::year_month_day d) {
  // Calendar arithmetic on years and months leaves the day alone: 29 February 2000 plus one year
  // is an invalid 29 February 2001, which becomes the 28th.
  return d.ok() ? d : chr::year_month_day{d.year() / d.month() / chr::last};
}

chr::year_month_day movedYears(chr::year_month_day d, int years) { return lastDayIfMissing(d + chr::years{years}); }
chr::year_month_day movedMonths(chr::year_month_day d, int months) { return lastDayIfMissing(d + chr::months{months}); }
chr::year_month_day movedDays(chr::year_month_day d, int days) {
  // Going through a day count carries across month and year ends.
  return chr::year_month_day{chr::sys_days{d} + chr::days{days}};
}

std::optional<int> wholeNumber(const std::string& s) {
  int v = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  // The whole text has to be used up, so "7a" and an empty text both give none.
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return v;
}

const std::string& entry(const std::vector<std::string>& list, int index) {
  // Static, because the function returns a reference that must outlive the call.
  static const std::string kNone;
  return index >= 0 && static_cast<size_t>(index) < list.size() ? list[static_cast<size_t>(index)] : kNone;
}

void colourCaption(engine::Dropdown& d, bool chosen) {
  if (engine::Text* caption = d.captionText())
    caption->color = chosen ? DropDownScript::kChosenColor : DropDownScript::kSelectColor;
}

}  // namespace

// The placeholder at index 0 makes a picker's value equal the month or day number: Month[3] is
// "Mar" and Day[7] is "7". Year[1] is "1950".
DropDownScript::DropDownScript() {
  Month.push_back("Select");
  for (const char* m : kMonthNames) Month.push_back(m);
  Day.push_back("Select");
  for (int d = 1; d <= 31; ++d) Day.push_back(std::to_string(d));
  Year.push_back("Select");
  for (int y = kFirstYear; y <= kLastYear; ++y) Year.push_back(std::to_string(y));
}

void DropDownScript::onStart() {
  ageVarification_Pnl->setActive(engine().store().getInt("AgedSaved") == 0);
  selectButton->setActive(false);
  AgeList();
}

void DropDownScript::AgeList() {
  month->addOptions(Month);
  day->addOptions(Day);
  year->addOptions(Year);
}

bool DropDownScript::dayExists() const {
  const int m = month->value();
  const int d = day->value();
  // An unfinished choice isn't treated as wrong yet.
  if (m <= 0 || d <= 0) return true;
  // With 29 and Feb picked but no year, 2000 stands in and the day passes; picking 2019 then
  // leaves 28 days and the day fails.
  const std::optional<int> y = year->value() > 0 ? wholeNumber(entry(Year, year->value())) : std::nullopt;
  return d <= engine::daysInMonth(y.value_or(kAnyLeapYear), m);
}

void DropDownScript::OkButton(int /*index*/) {
  // All three pickers are looked at again on each change, since a new month or year can rule out a
  // day picked earlier.
  const bool allChosen = month->value() != 0 && day->value() != 0 && year->value() != 0;
  const bool real = dayExists();
  selectButton->setActive(allChosen && real);
  colourCaption(*month, month->value() != 0);
  colourCaption(*day, day->value() != 0 && real);
  colourCaption(*year, year->value() != 0);
}

void DropDownScript::SelectButton() {
  dateOfBirth = entry(Month, month->value()) + "/" + entry(Day, day->value()) + "/" + entry(Year, year->value());
  ageVarification_Pnl->setActive(false);
  // Has to run before Wait is started, because Wait gives up when no age has been stored.
  Main(engine(), dateOfBirth);
  engine().log().info("Check Age Indexxxxxxxxx" + std::to_string(engine().store().getInt("SavedAge")));
  if (AdmobAds_Custom* ads = AdmobAds_Custom::instance(engine())) {
    ads->initializeAdmb();
    ads->RequestBanner();
    ads->RequestInterstitial();
  }
  engine().log().info("Req Sent Press Okkkkkkkkkkkkkk");
  startSequence(Wait());
}

engine::Sequence DropDownScript::Wait() {
  co_await engine::waitSeconds(6);
  if (engine().store().getInt("AgedSaved") < 1) co_return;
  if (interstitialReady(engine())) {
    adService(engine())->ShowInterstitial();
    engine().log().info("Press Ok Ad Showwwwwwwwwwwwwwwww");
  }
  // This pause comes before the scene change whether or not an ad was shown.
  co_await engine::waitSeconds(2);
  engine().loadScene("Menu");
}

std::optional<engine::Date> DropDownScript::DateFromText(const std::string& dob) {
  const size_t first = dob.find('/');
  // If the first slash is missing, the search is skipped: npos + 1 would wrap to 0 and start again
  // from the front.
  const size_t second = first == std::string::npos ? first : dob.find('/', first + 1);
  if (second == std::string::npos) return std::nullopt;
  const std::string monthText = dob.substr(0, first);
  int monthNumber = 0;
  for (size_t i = 0; i < kMonthNames.size(); ++i)
    if (monthText == kMonthNames[i]) monthNumber = static_cast<int>(i) + 1;
  // For "Mar/7/1990" the slashes are at 3 and 5, so the day is the one character at 4 and the year
  // starts at 6.
  const std::optional<int> dayNumber = wholeNumber(dob.substr(first + 1, second - first - 1));
  const std::optional<int> yearNumber = wholeNumber(dob.substr(second + 1));
  if (monthNumber == 0 || !dayNumber || !yearNumber) return std::nullopt;
  const engine::Date date{*yearNumber, monthNumber, *dayNumber};
  // Catches numbers that parse but name no day, such as Feb/30/2000.
  if (!engine::isValidDate(date)) return std::nullopt;
  return date;
}

// Integer division drops the unfinished year: born 7 March 1990, on 6 March 2020 the sum is 30 *
// 372 - 1 = 11159, and 11159 / 372 gives 29.
int DropDownScript::AgeOn(engine::Date birth, engine::Date today) {
  // A month weighs 31 days and a year 372, so the month and day differences never outweigh a year.
  int age = ((today.year - birth.year) * 372 + (today.month - birth.month) * 31 + (today.day - birth.day)) / 372;
  const chr::year_month_day b = toCalendar(birth);
  const chr::year_month_day t = toCalendar(today);
  // Division rounds toward zero, which is too high for a birth after today. Born tomorrow, the
  // quotient is 0, all three moved dates equal today, and the age becomes -1.
  if (b > movedYears(t, -age) && b > movedMonths(t, -age) && b > movedDays(t, -age)) --age;
  return age;
}

void DropDownScript::Main(engine::Engine& engine, const std::string& dob) {
  const std::optional<engine::Date> birth = DateFromText(dob);
  if (!birth) {
    engine.log().error("DropDownScript: \"" + dob + "\" names no date of birth; no age is stored");
    return;
  }
  const int age = AgeOn(*birth, engine.device().localDate());
  engine.log().info("Age Checkkk" + std::to_string(age));
  engine.store().setInt("SavedAge", age);
  // Written only after a date has parsed, so a set flag means SavedAge holds an age, even when
  // that age is 0.
  engine.store().setInt("AgedSaved", 1);
}

}  // namespace game

#pragma once
// The age gate: on the first launch the player picks a date of birth with three drop-down lists
// (month, day, year). Confirming stores the age in whole years, asks the ad service to start and
// to request its ads, and after a short wait shows a ready interstitial and reloads "Menu".
// A day that the chosen month lacks names no date: the confirm button stays hidden and the day
// caption keeps the "Select" colour until the date is real.

#include <optional>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/device/device.h"
#include "engine/ui/widgets.h"

namespace game {

class DropDownScript : public engine::Component {
 public:
  // Caption colours: a choice made, and "Select" (also a day the month lacks).
  static constexpr engine::Color kChosenColor{0.20392157f, 0.4509804f, 0.1764706f, 1};
  static constexpr engine::Color kSelectColor{1, 0, 0.03137255f, 1};

  engine::Ref<engine::Dropdown> month;
  engine::Ref<engine::Dropdown> day;
  engine::Ref<engine::Dropdown> year;
  engine::Ref<engine::Object> ageVarification_Pnl;
  engine::Ref<engine::Object> selectButton;

  // The pickers' options; entry 0 of each is the placeholder "Select".
  std::vector<std::string> Month;
  std::vector<std::string> Day;
  std::vector<std::string> Year;
  std::string dateOfBirth;  // e.g. "Mar/7/1990", set on confirmation

  DropDownScript();
  static void describe(engine::TypeBuilder<DropDownScript>& t) {
    t.field("month", &DropDownScript::month)
        .field("day", &DropDownScript::day)
        .field("year", &DropDownScript::year)
        .field("ageVarification_Pnl", &DropDownScript::ageVarification_Pnl)
        .field("selectButton", &DropDownScript::selectButton)
        .property("Month", &DropDownScript::Month)
        .property("Day", &DropDownScript::Day)
        .property("Year", &DropDownScript::Year)
        .field("dateOfBirth", &DropDownScript::dateOfBirth)
        .method("OkButton", &DropDownScript::OkButton)
        .method("SelectButton", &DropDownScript::SelectButton);
  }

  void onStart() override;
  void AgeList();
  // Bound to each picker's value change; the value itself is not used.
  void OkButton(int index);
  void SelectButton();
  engine::Sequence Wait();

  // Stores the age for the date `dob` names ("Mar/7/1990") as of the device's local date.
  static void Main(engine::Engine& engine, const std::string& dob);
  // Whole years from birth to today; below zero for a birth date after today.
  static int AgeOn(engine::Date birth, engine::Date today);
  // The calendar date of a confirmed text such as "Mar/7/1990"; none when it names no date.
  static std::optional<engine::Date> DateFromText(const std::string& dob);

 private:
  // False only when month and day are chosen and the month (of the chosen year) lacks the day.
  bool dayExists() const;
};

}  // namespace game

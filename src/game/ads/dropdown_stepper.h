#pragma once
// Steps the drop-down list on its object by a number of options, for buttons beside the age
// gate's pickers: a long list (31 days, 70 years) reaches below the screen's edge, and a step
// button still reaches every option. The change fires the list's value-changed handlers.

#include "engine/core/engine.h"
#include "engine/ui/widgets.h"

namespace game {

class DropdownStepper : public engine::Component {
 public:
  static void describe(engine::TypeBuilder<DropdownStepper>& t) { t.method("Step", &DropdownStepper::Step); }
  void Step(int options) {
    if (auto* d = object().getComponent<engine::Dropdown>()) d->setValue(d->value() + options);
  }
};

}  // namespace game

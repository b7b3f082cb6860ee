#pragma once
// The consent step of the ad service: updates the player's consent information with the ad
// network's consent module and, where consent is still required, puts up the consent form.

#include <functional>
#include <optional>
#include <string>

#include "engine/core/engine.h"

namespace game {

class ConsentController : public engine::Component {
 public:
  using Completion = std::function<void(std::optional<std::string> error)>;

  // onComplete gets an error message, or none once consent allows ads. When the consent form
  // had to be shown and was answered without error, onComplete is not called; the SDK start is
  // asked of the ad service instead.
  void GatherConsent(Completion onComplete);
};

}  // namespace game

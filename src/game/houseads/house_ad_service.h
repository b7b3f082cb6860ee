#pragma once
// What the menus ask of the house-ad service. Without one, no banner rotation is due.

namespace engine {
class Engine;
}

namespace game {

class HouseAdService {
 public:
  virtual ~HouseAdService() = default;
  // Moves the main banners on to their next ads; does nothing while they are not ready.
  virtual void ResetMainBanners() = 0;
};

HouseAdService* houseAdService(engine::Engine& engine);

}  // namespace game

#pragma once
// The engine fixture with every engine and game component registered and the fake services
// installed, for tests of the game's components.

#include "engine/engine_components.h"
#include "game/game.h"
#include "sdk/sdk.h"
#include "support/engine_fixture.h"
#include "support/fake_services.h"

namespace testing_support {

class GameFixture : public EngineFixture {
 protected:
  GameFixture() {
    engine::registerEngineComponents(eng().types());
    sdk::registerComponents(eng().types());
    game::registerComponents(eng().types());
    engine::addPlatformSystems(eng(), true);
    services.install(eng());
  }
  FakeServices services;
};

}  // namespace testing_support

/*
 * Finds the input hub by its object's name and also hands that object to the caller.
 */
#include "game/bike/control_hub.h"

namespace game {

controlHub* findControlHub(engine::Engine& engine, engine::Ref<engine::Object>& scenarioOut) {
  engine::Object* scenario = engine.find("gameScenario");
  scenarioOut = scenario;
  return scenario ? scenario->getComponent<controlHub>() : nullptr;
}

}  // namespace game

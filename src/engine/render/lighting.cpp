/*
 * Lights and scene settings list themselves with the renderer while enabled, and skip this when
 * the engine has no Renderer system.
 */
#include "engine/render/lighting.h"

#include "engine/render/renderer.h"

namespace engine {

void Light::onEnable() {
  if (auto* r = engine().system<Renderer>()) r->track(*this);
}

void Light::onDisable() {
  if (auto* r = engine().system<Renderer>()) r->untrack(*this);
}

void RenderSettings::onEnable() {
  if (auto* r = engine().system<Renderer>()) r->track(*this);
}

void RenderSettings::onDisable() {
  if (auto* r = engine().system<Renderer>()) r->untrack(*this);
}

}  // namespace engine

#pragma once
// What on-screen UI pointer events tell the component that receives them.

#include "engine/core/math.h"

namespace engine {

class Component;
class Object;

struct PointerEvent {
  int pointerId = -1;                 // -1 the mouse, 0 … the touches
  Vec2 position;                      // screen pixels, origin bottom left
  Vec2 delta;                         // movement since the last event of this pointer
  Vec2 pressPosition;                 // where the press began
  Object* pressObject = nullptr;      // the object under the pointer when it was pressed
  Object* currentObject = nullptr;    // the object under the pointer now
  const Component* camera = nullptr;  // the camera of the press; none for screen-space canvases
};

}  // namespace engine

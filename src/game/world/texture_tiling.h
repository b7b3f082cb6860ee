#pragma once
// Repeats the texture of the mesh renderer on the same object: long roads, facades and paving
// keep their pattern at its real size however far the object is stretched.

#include "engine/core/engine.h"

namespace game {

class TextureTiling : public engine::Component {
 public:
  engine::Vec2 scale{1, 1};  // repeats across the mesh's texture coordinates
  engine::Vec2 offset;

  static void describe(engine::TypeBuilder<TextureTiling>& t) {
    t.field("scale", &TextureTiling::scale).field("offset", &TextureTiling::offset).passive();
  }
  void onEnable() override;
};

}  // namespace game

#pragma once
// Marks an object that casts a soft blob shadow on the ground where the sun's ray through it
// lands (straight below it when the sun is low): its mesh renderers and those below it (down to
// the next shadow caster or rigid body) give the shadow its size, and the shadow fades as the
// object rises. An object with a rigid body casts one without this
// component; a ShadowCaster on it sets how dark the shadow is, 0 for none.
//
// Scene fields: "strength" (darkness right under the object, 0 to 1) and "size" (the shadow's
// length and width grow by this factor over the drawn parts' footprint).

#include "engine/core/engine.h"

namespace engine {

class ShadowCaster : public Component {
 public:
  float strength = kDefaultStrength;
  float size = 1.5f;

  static constexpr float kDefaultStrength = 0.6f;

  static void describe(TypeBuilder<ShadowCaster>& t) {
    t.field("strength", &ShadowCaster::strength).field("size", &ShadowCaster::size);
  }
};

}  // namespace engine

#pragma once
// Marks an object that casts a soft blob shadow on the ground below it: its mesh renderers and
// those below it (down to the next shadow caster or rigid body) give the shadow its size, and
// the shadow fades as the object rises. An object with a rigid body casts one without this
// component; a ShadowCaster on it sets how dark the shadow is, 0 for none.
//
// Scene fields: "strength" (darkness right under the object, 0 to 1) and "size" (the shadow's
// length and width grow by this factor over the drawn parts' footprint).

#include "engine/core/engine.h"

namespace engine {

class ShadowCaster : public Component {
 public:
  float strength = kDefaultStrength;
  float size = 1.15f;

  static constexpr float kDefaultStrength = 0.55f;

  static void describe(TypeBuilder<ShadowCaster>& t) {
    t.field("strength", &ShadowCaster::strength).field("size", &ShadowCaster::size);
  }
};

}  // namespace engine

#pragma once
// State that the Android side keeps once per app run. On the device a run is one process; here it
// is one engine, so the state is owned by the engine's table of single instances and goes with it.

#include <memory>
#include <type_traits>

#include "engine/core/engine.h"

namespace sdk::android {

// The engine's one T, made on first use (from the engine when T takes it, else by default).
template <class T>
T& perEngine(engine::Engine& e) {
  if (T* existing = e.instance<T>()) return *existing;
  struct Holder {
    explicit Holder(engine::Engine& en) : value(make(en)) {}
    static T make(engine::Engine& en) {
      if constexpr (std::is_constructible_v<T, engine::Engine&>) return T(en);
      else return T();
    }
    engine::LifeToken life;
    T value;
  };
  auto holder = std::make_shared<Holder>(e);
  // The token shares ownership of the holder, so the engine's table keeps the state alive.
  std::shared_ptr<engine::LifeToken> life(holder, &holder->life);
  e.setInstance<T>(&holder->value, std::move(life));
  return holder->value;
}

}  // namespace sdk::android

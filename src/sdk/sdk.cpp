#include "sdk/sdk.h"

#include "engine/core/type_registry.h"

namespace sdk {

void registerComponents(engine::TypeRegistry& /*types*/) {}

}  // namespace sdk

#include "sdk/sdk.h"

#include "engine/core/type_registry.h"
#include "sdk/android/toast.h"

namespace sdk {

void registerComponents(engine::TypeRegistry& types) { types.add<android::ToastView>("ToastView"); }

}  // namespace sdk

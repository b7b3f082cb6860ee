#pragma once

namespace engine {
class TypeRegistry;
}

namespace sdk {
// Registers the component types of the outside-package stand-ins.
void registerComponents(engine::TypeRegistry& types);
}  // namespace sdk

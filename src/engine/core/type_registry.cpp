/*
 * Stores the type descriptions and finds them by name or by C++ type, answering null for an
 * unknown key. The types_ list owns each description; both maps only point at what it holds.
 */
#include "engine/core/type_registry.h"

#include "engine/core/format.h"

namespace engine {

std::string describeArg(const MethodArg& a) {
  switch (a.kind) {
    case ArgKind::None:
      return "";
    case ArgKind::String:
      return "\"" + a.text + "\"";
    case ArgKind::Bool:
      return a.boolean ? "true" : "false";
    case ArgKind::Int:
      return std::to_string(a.integer);
    case ArgKind::Float:
      return formatGeneral(a.number);
  }
  return "";
}

const FieldInfo* TypeInfo::field(std::string_view n) const {
  // When two fields share a name, the first one declared is found.
  for (const auto& f : fields)
    if (f.name == n) return &f;
  return nullptr;
}

const MethodInfo* TypeInfo::method(std::string_view n) const {
  for (const auto& m : methods)
    if (m.name == n) return &m;
  return nullptr;
}

TypeInfo& TypeRegistry::insert(std::unique_ptr<TypeInfo> info) {
  TypeInfo* raw = info.get();
  // The raw pointer survives both the move below and any growth of types_, since only the
  // unique_ptr changes place. A name added twice leads to the later entry here, while types_ keeps
  // both.
  byName_[raw->name] = raw;
  byType_[raw->type] = raw;
  types_.push_back(std::move(info));
  return *raw;
}

const TypeInfo* TypeRegistry::find(std::string_view name) const {
  auto it = byName_.find(std::string(name));
  return it == byName_.end() ? nullptr : it->second;
}

const TypeInfo* TypeRegistry::find(std::type_index t) const {
  auto it = byType_.find(t);
  return it == byType_.end() ? nullptr : it->second;
}

std::vector<const TypeInfo*> TypeRegistry::all() const {
  std::vector<const TypeInfo*> out;
  for (auto& t : types_) out.push_back(t.get());
  return out;
}

}  // namespace engine

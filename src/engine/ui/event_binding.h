#pragma once
// A handler bound in a scene file: a button's click or a drop-down's value change calls a named
// method of a component, with the text, bool or number argument written beside it.
//
//   "onClick": [{"target": "Canvas/Menu", "component": "MainMenuManager",
//                "method": "MainMenuButton", "arg": "Environment"}]
//
// A method that takes a whole number and has no written argument receives the drop-down's value.

#include <string>
#include <vector>

#include "engine/core/field_codecs.h"
#include "engine/core/type_registry.h"

namespace engine {

struct EventBinding {
  Ref<Object> target;
  std::string component;
  std::string method;
  MethodArg arg;
  bool hasArg = false;

  // The bound component and method, or null when the target is gone.
  Component* targetComponent() const;
  // Calls the handler; `dynamicValue` is passed to a whole-number method without a written argument.
  void invoke(int dynamicValue = 0) const;
};

using EventBindings = std::vector<EventBinding>;
void invokeAll(const EventBindings& bindings, int dynamicValue = 0);

template <>
struct FieldCodec<EventBinding> {
  static const char* kind() { return "handler binding"; }
  static void read(EventBinding& b, const nlohmann::json& j, FieldContext& ctx);
  static std::string text(const EventBinding& b);
  static void parse(EventBinding&, std::string_view) { throw FieldError("handler bindings cannot be set from text"); }
  static bool equals(const EventBinding& b, std::string_view s) { return text(b) == s; }
  static void copy(const EventBinding& from, EventBinding& to, const CloneRemap& remap) {
    to = from;
    to.target = remap.map(from.target.get());
  }
  static Object* target(const EventBinding& b) { return b.target.get(); }
};

}  // namespace engine

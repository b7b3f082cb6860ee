/*
 * Reads a handler binding from JSON, checks it against the target's component type, and later
 * calls the named method. The shape of the JSON is checked at once, while the target, the method
 * and its argument kind are checked in a callback given to the field context. Each call looks the
 * component and method up again by name, so a binding whose target or component is gone does
 * nothing.
 */
#include "engine/ui/event_binding.h"

#include "engine/core/engine.h"

namespace engine {

Component* EventBinding::targetComponent() const {
  Object* o = target.get();
  return o ? o->findComponent(component) : nullptr;
}

void EventBinding::invoke(int dynamicValue) const {
  Component* c = targetComponent();
  const MethodInfo* m = c ? c->type().method(method) : nullptr;
  if (!c || !m) return;
  // The binding is const, so the value goes into a copy. If a drop-down passes 2, a whole-number
  // method without a written argument gets 2, while one bound with 5 gets 5.
  MethodArg a = arg;
  if (!hasArg && m->arg == ArgKind::Int) {
    a.kind = ArgKind::Int;
    a.integer = dynamicValue;
  }
  c->engine().invoke(*c, [&] { m->call(*c, a); });
}

void invokeAll(const EventBindings& bindings, int dynamicValue) {
  // A handler may load a scene or switch the caller off; work on a copy.
  const EventBindings copy = bindings;  // NOLINT(performance-unnecessary-copy-initialization)
  for (const auto& b : copy) b.invoke(dynamicValue);
}

void FieldCodec<EventBinding>::read(EventBinding& b, const nlohmann::json& j, FieldContext& ctx) {
  if (!j.is_object() || !j.contains("target") || !j.contains("component") || !j.contains("method") ||
      !j["target"].is_string() || !j["component"].is_string() || !j["method"].is_string())
    throw FieldError("a handler needs \"target\", \"component\" and \"method\" texts");
  b.component = j["component"].get<std::string>();
  b.method = j["method"].get<std::string>();
  b.hasArg = j.contains("arg");
  if (b.hasArg) {
    const auto& a = j["arg"];
    if (a.is_string()) {
      b.arg.kind = ArgKind::String;
      b.arg.text = a.get<std::string>();
    } else if (a.is_boolean()) {
      b.arg.kind = ArgKind::Bool;
      b.arg.boolean = a.get<bool>();
    } else if (a.is_number_integer()) {
      // This comes before `is_number`, which is true for whole numbers as well. Both fields are
      // filled, so 3 is stored as 3 and 3.0 and can serve a method that takes a float.
      b.arg.kind = ArgKind::Int;
      b.arg.integer = codec_detail::toInt(a);
      b.arg.number = static_cast<float>(b.arg.integer);
    } else if (a.is_number()) {
      b.arg.kind = ArgKind::Float;
      b.arg.number = codec_detail::toFloat(a);
    } else {
      throw FieldError("a handler's \"arg\" must be a text, a bool or a number");
    }
  }
  const std::string component = b.component, method = b.method;
  const ArgKind given = b.hasArg ? b.arg.kind : ArgKind::None;
  // The callback writes to `b` through a reference, so the binding must stay at its address until
  // the callback has run. A returned text is the error; an empty one means success.
  ctx.resolveObject(j["target"].get<std::string>(), [&b, component, method, given](Object& o) -> std::string {
    Component* c = o.findComponent(component);
    if (!c) return "handler target " + o.path() + " has no " + component;
    const MethodInfo* m = c->type().method(method);
    if (!m) return component + " has no handler \"" + method + "\"";
    // Besides an exact match, a whole-number method may go without an argument, since it gets the
    // dynamic value, and a float method accepts a whole number. The reverse is refused: 2.5 does
    // not fit a whole-number method.
    const bool fits = m->arg == given || (m->arg == ArgKind::Int && given == ArgKind::None) ||
                      (m->arg == ArgKind::Float && given == ArgKind::Int);
    if (!fits) return "handler \"" + method + "\" of " + component + " takes a different argument";
    if (m->arg == ArgKind::Float && given == ArgKind::Int) b.arg.kind = ArgKind::Float;
    b.target = &o;
    return {};
  });
}

std::string FieldCodec<EventBinding>::text(const EventBinding& b) {
  // `equals` compares against this exact text, so changing the format changes which texts match a
  // binding.
  std::string out = codec_detail::objectText(b.target.get()) + ":" + b.component + "." + b.method;
  if (b.hasArg) out += "(" + describeArg(b.arg) + ")";
  return out;
}

}  // namespace engine

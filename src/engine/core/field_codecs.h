/*
 * Selects at compile time, from a field's C++ type, the static functions that read, print, parse,
 * compare and copy it. Lists, optionals, maps and rectangles delegate to the codecs of what they
 * hold, so nested types need no code of their own. A value that does not fit is reported by
 * throwing FieldError. References take two steps: read checks the path and hands FieldContext a
 * callback, and the field is filled when that callback runs. When a hierarchy is copied, copy
 * passes references through CloneRemap so they point into the new hierarchy.
 */
#pragma once
// How each kind of scene-settable field is read from a scene file, printed, parsed from a script
// and copied along with its object. Modules add codecs for their own asset types by
// specialising FieldCodec. Kinds that only read-only properties have (optional values, maps, plain
// pointers) need only kind, text, equals and target.

#include <charconv>
#include <cmath>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "engine/core/curve.h"
#include "engine/core/format.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/ref.h"

namespace engine {

class Component;
class Engine;

// A field value that does not fit its field; the scene loader adds file, object and field.
class FieldError : public std::runtime_error {
 public:
  // The reason carries no location, so list codecs can put "element 2: " in front of it as the
  // error passes up.
  explicit FieldError(const std::string& reason) : std::runtime_error(reason) {}
};

// What a codec may ask of the loader while it reads a field.
class FieldContext {
 public:
  virtual ~FieldContext() = default;
  virtual Engine& engine() = 0;
  // Asks the loader to find the object at `path` once every object of the file exists and hand
  // it to `assign`, which returns an empty text or the reason the object does not fit.
  virtual void resolveObject(std::string path, std::function<std::string(Object&)> assign) = 0;
};

// Maps objects and components of a copied hierarchy to their copies.
class CloneRemap {
 public:
  std::unordered_map<const Object*, Object*> objects;
  std::unordered_map<const Component*, Component*> components;
  // Anything not in the tables is returned unchanged, so a reference that leads outside the copied
  // hierarchy keeps its target, and a null one stays null.
  template <class T>
  T* map(T* original) const {
    if constexpr (std::is_same_v<T, Object>) {
      auto it = objects.find(original);
      return it == objects.end() ? original : it->second;
    } else {
      auto it = components.find(original);
      // The table holds base pointers, so this cast is valid only if each component is registered
      // with a copy of the same concrete type.
      return it == components.end() ? original : static_cast<T*>(it->second);
    }
  }
};

// A reference to another object used for its transform (the fields that move a marker or a part).
class TransformRef {
 public:
  TransformRef() = default;
  TransformRef(Object* o) : object_(o) {}
  // Stores the transform's owner rather than the transform itself; a null transform gives an empty
  // reference.
  TransformRef(Transform* t) : object_(t ? &t->object() : nullptr) {}
  // Use get or the bool test when the reference may be empty. The -> and * operators go through
  // require() and have no null result to test.
  Transform* get() const { return object_ ? &object_->transform() : nullptr; }
  Transform* operator->() const { return &object_.require().transform(); }
  Transform& operator*() const { return object_.require().transform(); }
  explicit operator bool() const { return static_cast<bool>(object_); }
  Object* object() const { return object_.get(); }

 private:
  Ref<Object> object_;
};

namespace codec_detail {
// stof stops quietly at the first character it cannot use, so the consumed length must match the
// whole text: "1.5x" uses 3 of 4 characters and is refused.
inline float parseFloat(std::string_view s) {
  std::string t(s);
  size_t used = 0;
  try {
    float v = std::stof(t, &used);
    if (used == t.size()) return v;
  } catch (...) {
  }
  throw FieldError("'" + t + "' is not a number");
}
inline int parseInt(std::string_view s) {
  int v = 0;
  // from_chars accepts no leading blanks or plus sign and reports overflow through ec. The end
  // pointer catches leftovers: "12.5" stops after 12 and is refused.
  auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  if (r.ec != std::errc() || r.ptr != s.data() + s.size())
    throw FieldError("'" + std::string(s) + "' is not a whole number");
  return v;
}
// A JSON number as a float or an int. A value beyond the type's range is refused, not turned into
// infinity or wrapped around.
float toFloat(const nlohmann::json& j);
int toInt(const nlohmann::json& j);
std::vector<float> parseFloatList(std::string_view s);
// The elements of a list written as JSON ("[[0, 0, 120], [60, 0, 80]]"), each as the text its own
// kind parses: strings without their quotes, anything else as JSON.
std::vector<std::string> parseListText(std::string_view s);
std::vector<float> readFloats(const nlohmann::json& j, size_t n, const char* what);
std::string objectText(const Object* o);
}  // namespace codec_detail

// The primary template is left undefined, so a field type without a codec fails to compile. Enable
// is the slot for specialisations that cover a family of types, such as enums.
template <class T, class Enable = void>
struct FieldCodec;

// The defaults every codec may fall back on.
template <class T>
struct CodecDefaults {
  // Calls back into the specialised codec for the text and compares exactly. Codecs with a
  // tolerance or several spellings for one value hide this with their own equals.
  static bool equals(const T& v, std::string_view s) { return FieldCodec<T>::text(v) == s; }
  static void copy(const T& from, T& to, const CloneRemap&) { to = from; }
  static Object* target(const T&) { return nullptr; }
};

template <>
struct FieldCodec<bool> : CodecDefaults<bool> {
  static const char* kind() { return "bool"; }
  static void read(bool& v, const nlohmann::json& j, FieldContext&) {
    if (!j.is_boolean()) throw FieldError("expected true or false");
    v = j.get<bool>();
  }
  static std::string text(bool v) { return v ? "true" : "false"; }
  // Script text may also use 1 and 0, whereas JSON must hold a real boolean. Other spellings
  // throw, and v is left alone.
  static void parse(bool& v, std::string_view s) {
    if (s == "true" || s == "1") v = true;
    else if (s == "false" || s == "0") v = false;
    else throw FieldError("'" + std::string(s) + "' is not true or false");
  }
  // Parsing first makes "1" equal to true, which comparing with the printed text would miss.
  static bool equals(bool v, std::string_view s) {
    bool o = false;
    parse(o, s);
    return o == v;
  }
};

template <>
struct FieldCodec<int> : CodecDefaults<int> {
  static const char* kind() { return "int"; }
  static void read(int& v, const nlohmann::json& j, FieldContext&) { v = codec_detail::toInt(j); }
  static std::string text(int v) { return std::to_string(v); }
  static void parse(int& v, std::string_view s) { v = codec_detail::parseInt(s); }
  // Compares as numbers, so "007" equals 7; text that is not a whole number throws.
  static bool equals(int v, std::string_view s) { return codec_detail::parseInt(s) == v; }
};

// Enumerations travel as their integer values. The number is checked to fit an int but not against
// the declared enumerators, so a value without a name is stored as it is.
template <class E>
struct FieldCodec<E, std::enable_if_t<std::is_enum_v<E>>> : CodecDefaults<E> {
  static const char* kind() { return "enum"; }
  static void read(E& v, const nlohmann::json& j, FieldContext&) {
    if (!j.is_number_integer()) throw FieldError("expected a whole number (enumeration value)");
    v = static_cast<E>(codec_detail::toInt(j));
  }
  static std::string text(E v) { return std::to_string(static_cast<int>(v)); }
  static void parse(E& v, std::string_view s) { v = static_cast<E>(codec_detail::parseInt(s)); }
  static bool equals(E v, std::string_view s) { return codec_detail::parseInt(s) == static_cast<int>(v); }
};

template <>
struct FieldCodec<float> : CodecDefaults<float> {
  static const char* kind() { return "float"; }
  static void read(float& v, const nlohmann::json& j, FieldContext&) { v = codec_detail::toFloat(j); }
  static std::string text(float v) { return formatGeneral(v); }
  static void parse(float& v, std::string_view s) { v = codec_detail::parseFloat(s); }
  // The tolerance is absolute: "0.10005" matches 0.1, while for values in the millions
  // neighbouring floats lie further apart than this, so only the same float matches.
  static bool equals(float v, std::string_view s) { return std::fabs(codec_detail::parseFloat(s) - v) <= 1e-4f; }
};

template <>
struct FieldCodec<std::string> : CodecDefaults<std::string> {
  static const char* kind() { return "text"; }
  static void read(std::string& v, const nlohmann::json& j, FieldContext&) {
    if (!j.is_string()) throw FieldError("expected a text");
    v = j.get<std::string>();
  }
  static std::string text(const std::string& v) { return v; }
  static void parse(std::string& v, std::string_view s) { v = std::string(s); }
};

template <class V, size_t N>
struct VectorCodec : CodecDefaults<V> {
  // Treats the members as an array starting at x, so V must hold N consecutive floats with x
  // first.
  static float* parts(V& v) { return &v.x; }
  static const float* parts(const V& v) { return &v.x; }
  static void read(V& v, const nlohmann::json& j, FieldContext&) {
    // All N numbers are converted before the first is stored, so a failure cannot leave a
    // half-written vector.
    auto f = codec_detail::readFloats(j, N, "numbers");
    for (size_t i = 0; i < N; ++i) parts(v)[i] = f[i];
  }
  static std::string text(const V& v) {
    std::string out = "(";
    for (size_t i = 0; i < N; ++i) out += (i ? ", " : "") + formatGeneral(parts(v)[i]);
    return out + ")";
  }
  static void parse(V& v, std::string_view s) {
    auto f = codec_detail::parseFloatList(s);
    if (f.size() != N) throw FieldError("expected " + std::to_string(N) + " numbers");
    for (size_t i = 0; i < N; ++i) parts(v)[i] = f[i];
  }
  static bool equals(const V& v, std::string_view s) {
    auto f = codec_detail::parseFloatList(s);
    // A wrong count means unequal here, whereas parse throws for it. A piece that is not a number
    // still throws from parseFloatList.
    if (f.size() != N) return false;
    for (size_t i = 0; i < N; ++i)
      if (std::fabs(f[i] - parts(v)[i]) > 1e-4f) return false;
    return true;
  }
};
template <>
struct FieldCodec<Vec2> : VectorCodec<Vec2, 2> {
  static const char* kind() { return "2-vector"; }
};
template <>
struct FieldCodec<Vec3> : VectorCodec<Vec3, 3> {
  static const char* kind() { return "3-vector"; }
};
template <>
struct FieldCodec<Vec4> : VectorCodec<Vec4, 4> {
  static const char* kind() { return "4-vector"; }
};
// {left, top, width, height}, read and shown as four numbers.
template <>
struct FieldCodec<Rect> : CodecDefaults<Rect> {
  static const char* kind() { return "rectangle"; }
  static Vec4 asVec(const Rect& r) { return {r.x, r.y, r.width, r.height}; }
  // Borrows the four-vector codec and renames its parts: [10, 20, 300, 40] gives x 10, y 20, width
  // 300 and height 40. The temporary keeps r unchanged if reading fails.
  static void read(Rect& r, const nlohmann::json& j, FieldContext& ctx) {
    Vec4 v;
    FieldCodec<Vec4>::read(v, j, ctx);
    r = {v.x, v.y, v.z, v.w};
  }
  static std::string text(const Rect& r) { return FieldCodec<Vec4>::text(asVec(r)); }
  static void parse(Rect& r, std::string_view s) {
    Vec4 v;
    FieldCodec<Vec4>::parse(v, s);
    r = {v.x, v.y, v.z, v.w};
  }
  static bool equals(const Rect& r, std::string_view s) { return FieldCodec<Vec4>::equals(asVec(r), s); }
};
template <>
struct FieldCodec<Color> : CodecDefaults<Color> {
  static const char* kind() { return "colour"; }
  static void read(Color& c, const nlohmann::json& j, FieldContext&);
  static std::string text(const Color& c);
  static void parse(Color& c, std::string_view s);
  static bool equals(const Color& c, std::string_view s);
};
// Equality is the inherited exact text comparison, so a script must write the angles just as
// text() prints them, spacing included.
template <>
struct FieldCodec<Quat> : CodecDefaults<Quat> {
  static const char* kind() { return "rotation (Euler degrees)"; }
  static void read(Quat& q, const nlohmann::json& j, FieldContext&);
  static std::string text(const Quat& q);
  static void parse(Quat& q, std::string_view s);
};
template <>
struct FieldCodec<Curve> : CodecDefaults<Curve> {
  static const char* kind() { return "curve"; }
  static void read(Curve& c, const nlohmann::json& j, FieldContext&);
  static std::string text(const Curve& c);
  static void parse(Curve&, std::string_view) { throw FieldError("curves cannot be set from text"); }
};

template <class T>
struct FieldCodec<std::vector<T>> : CodecDefaults<std::vector<T>> {
  static std::string kindText() { return std::string("list of ") + FieldCodec<T>::kind(); }
  // The static string keeps the returned pointer valid for the rest of the program; each element
  // type has its own.
  static const char* kind() {
    static const std::string k = kindText();
    return k.c_str();
  }
  static void read(std::vector<T>& v, const nlohmann::json& j, FieldContext& ctx) {
    if (!j.is_array()) throw FieldError("expected a list");
    // Clearing first gives fresh elements, so no old values survive. The size must be final before
    // the loop because reference codecs keep the address of v[i] for their callbacks; resizing the
    // list before those run would leave them dangling. Unlike parse, a failure here leaves the
    // list partly filled.
    v.clear();
    v.resize(j.size());
    for (size_t i = 0; i < j.size(); ++i) {
      try {
        FieldCodec<T>::read(v[i], j[i], ctx);
      } catch (const FieldError& e) {
        // Nested lists build up a path this way, such as "element 2: element 0: expected a
        // number".
        throw FieldError("element " + std::to_string(i) + ": " + e.what());
      }
    }
  }
  static std::string text(const std::vector<T>& v) {
    std::string out = "[";
    for (size_t i = 0; i < v.size(); ++i) out += (i ? ", " : "") + FieldCodec<T>::text(v[i]);
    return out + "]";
  }
  static void parse(std::vector<T>& v, std::string_view s) {
    const std::vector<std::string> items = codec_detail::parseListText(s);
    // Elements are parsed into a separate list that replaces v only once all have succeeded.
    std::vector<T> out(items.size());
    for (size_t i = 0; i < items.size(); ++i) {
      try {
        FieldCodec<T>::parse(out[i], items[i]);
      } catch (const FieldError& e) {
        throw FieldError("element " + std::to_string(i) + ": " + e.what());
      }
    }
    v = std::move(out);
  }
  // Copies element by element, since assigning the whole vector would leave its references
  // pointing into the original hierarchy.
  static void copy(const std::vector<T>& from, std::vector<T>& to, const CloneRemap& remap) {
    to.resize(from.size());
    for (size_t i = 0; i < from.size(); ++i) FieldCodec<T>::copy(from[i], to[i], remap);
  }
};

// Read-only kinds: what properties hold.
template <class T>
struct FieldCodec<std::optional<T>> {
  static std::string kindText() { return std::string("optional ") + FieldCodec<T>::kind(); }
  static const char* kind() {
    static const std::string k = kindText();
    return k.c_str();
  }
  static std::string text(const std::optional<T>& v) { return v ? FieldCodec<T>::text(*v) : "unset"; }
  // The word "unset" must be handled before the inner codec sees it, because a numeric equals
  // would throw on it.
  static bool equals(const std::optional<T>& v, std::string_view s) {
    if (!v) return s == "unset";
    return s != "unset" && FieldCodec<T>::equals(*v, s);
  }
  static Object* target(const std::optional<T>& v) { return v ? FieldCodec<T>::target(*v) : nullptr; }
};

template <class K, class V>
struct FieldCodec<std::map<K, V>> {
  static std::string kindText() {
    return std::string("map from ") + FieldCodec<K>::kind() + " to " + FieldCodec<V>::kind();
  }
  static const char* kind() {
    static const std::string k = kindText();
    return k.c_str();
  }
  // In key order, so the text is the same from run to run.
  static std::string text(const std::map<K, V>& m) {
    std::string out = "{";
    // A length above 1 means something already follows the opening brace, so a comma is due: {1:
    // 2, 3: 4}.
    for (const auto& [k, v] : m)
      out += (out.size() > 1 ? ", " : "") + FieldCodec<K>::text(k) + ": " + FieldCodec<V>::text(v);
    return out + "}";
  }
  // Compares the whole text exactly, so floats inside a map get no tolerance.
  static bool equals(const std::map<K, V>& m, std::string_view s) { return text(m) == s; }
  static Object* target(const std::map<K, V>&) { return nullptr; }
};

template <>
struct FieldCodec<Object*> {
  static const char* kind() { return "object"; }
  static std::string text(const Object* o) { return codec_detail::objectText(o); }
  static bool equals(const Object* o, std::string_view s) { return text(o) == s; }
  static Object* target(Object* o) { return o; }
};

// A component is shown by its owner's path, so two components on the same object have the same
// text and compare alike.
template <class T>
struct FieldCodec<T*, std::enable_if_t<std::is_base_of_v<Component, T>>> {
  static const char* kind() { return "component"; }
  static std::string text(const T* c) { return codec_detail::objectText(c ? &c->object() : nullptr); }
  static bool equals(const T* c, std::string_view s) { return text(c) == s; }
  static Object* target(const T* c) { return c ? &c->object() : nullptr; }
};

template <>
struct FieldCodec<Ref<Object>> {
  static const char* kind() { return "object reference"; }
  static void read(Ref<Object>& v, const nlohmann::json& j, FieldContext& ctx) {
    if (j.is_null()) {
      v = nullptr;
      return;
    }
    if (!j.is_string()) throw FieldError("expected an object path");
    // The callback holds a reference to the field itself, so the field must stay alive at the same
    // address until the loader has called it. The empty text it returns means the object was
    // accepted.
    ctx.resolveObject(j.get<std::string>(), [&v](Object& o) {
      v = &o;
      return std::string();
    });
  }
  static std::string text(const Ref<Object>& v) { return codec_detail::objectText(v.get()); }
  static void parse(Ref<Object>&, std::string_view) { throw FieldError("references cannot be set from text"); }
  static bool equals(const Ref<Object>& v, std::string_view s) { return text(v) == s; }
  static void copy(const Ref<Object>& from, Ref<Object>& to, const CloneRemap& remap) { to = remap.map(from.get()); }
  static Object* target(const Ref<Object>& v) { return v.get(); }
};

template <>
struct FieldCodec<TransformRef> {
  static const char* kind() { return "transform reference"; }
  // Null clears the field at once; a path is filled in later through a captured reference, so the
  // field must not move in the meantime.
  static void read(TransformRef& v, const nlohmann::json& j, FieldContext& ctx) {
    if (j.is_null()) {
      v = TransformRef();
      return;
    }
    if (!j.is_string()) throw FieldError("expected an object path");
    ctx.resolveObject(j.get<std::string>(), [&v](Object& o) {
      v = TransformRef(&o);
      return std::string();
    });
  }
  static std::string text(const TransformRef& v) { return codec_detail::objectText(v.object()); }
  static void parse(TransformRef&, std::string_view) { throw FieldError("references cannot be set from text"); }
  static bool equals(const TransformRef& v, std::string_view s) { return text(v) == s; }
  static void copy(const TransformRef& from, TransformRef& to, const CloneRemap& remap) {
    // The owning object is what gets remapped, so the copy uses the transform of the copied
    // object.
    to = TransformRef(remap.map(from.object()));
  }
  static Object* target(const TransformRef& v) { return v.object(); }
};

// A reference to a component: the scene gives the object's path and the field's type picks the
// component on it.
template <class T>
struct FieldCodec<Ref<T>, std::enable_if_t<std::is_base_of_v<Component, T>>> {
  static const char* kind() { return "component reference"; }
  static void read(Ref<T>& v, const nlohmann::json& j, FieldContext& ctx) {
    if (j.is_null()) {
      v = nullptr;
      return;
    }
    if (!j.is_string()) throw FieldError("expected an object path");
    // The component can only be looked up once the object exists, hence inside the callback. A
    // missing one is reported by returning the reason, not by throwing, and v is left as it was.
    ctx.resolveObject(j.get<std::string>(), [&v](Object& o) {
      T* c = o.getComponent<T>();
      if (!c) return "object " + o.path() + " has no " + readableTypeName(typeid(T));
      v = c;
      return std::string();
    });
  }
  static std::string text(const Ref<T>& v) { return codec_detail::objectText(v ? &v->object() : nullptr); }
  static void parse(Ref<T>&, std::string_view) { throw FieldError("references cannot be set from text"); }
  static bool equals(const Ref<T>& v, std::string_view s) { return text(v) == s; }
  // T is a component type here, so map searches the components table and casts the result back to
  // T.
  static void copy(const Ref<T>& from, Ref<T>& to, const CloneRemap& remap) { to = remap.map(from.get()); }
  static Object* target(const Ref<T>& v) { return v ? &v->object() : nullptr; }
};

}  // namespace engine

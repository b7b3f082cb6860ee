/*
 * Converts colours, rotations and curves between JSON, script text and memory, and supplies the
 * checked number and list helpers that the codec templates build on. A JSON value passes through
 * toFloat or readFloats into locals, and the field is assigned last, so a FieldError leaves it as
 * it was. Script text takes a parallel path through parseFloatList, and printing goes through
 * formatGeneral. No state is kept between calls.
 */
#include "engine/core/field_codecs.h"

#include <cxxabi.h>

#include <cstdint>
#include <cstdlib>
#include <limits>
#include <memory>

#include "engine/core/json_text.h"

namespace engine {

std::string readableTypeName(const std::type_info& t) {
  int status = 0;
  // The demangler returns a malloc'd buffer, so it must be released with free, not delete. If it
  // fails, the raw type name is used instead.
  std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(t.name(), nullptr, nullptr, &status), std::free);
  std::string out = status == 0 && name ? name.get() : t.name();
  // "engine::Transform" reads better as "Transform" in error lines.
  if (auto pos = out.rfind("::"); pos != std::string::npos && out.find('<') == std::string::npos)
    out = out.substr(pos + 2);
  return out;
}

namespace codec_detail {

// The range is tested while the value is still a double, because narrowing an out-of-range double
// is undefined. For example, 1e39 is refused since a float ends near 3.4e38.
float toFloat(const nlohmann::json& j) {
  if (!j.is_number()) throw FieldError("expected a number");
  const double v = j.get<double>();
  if (std::fabs(v) > std::numeric_limits<float>::max()) throw FieldError(j.dump() + " is beyond the range of a float");
  return static_cast<float>(v);
}

int toInt(const nlohmann::json& j) {
  if (!j.is_number_integer()) throw FieldError("expected a whole number");
  // Unsigned values are compared as unsigned first: 18446744073709551615 read as a signed 64-bit
  // number would turn into -1 and pass the range test.
  const bool fits = j.is_number_unsigned()
                        ? j.get<std::uint64_t>() <= static_cast<std::uint64_t>(std::numeric_limits<int>::max())
                        : j.get<std::int64_t>() >= std::numeric_limits<int>::min() &&
                              j.get<std::int64_t>() <= std::numeric_limits<int>::max();
  if (!fits) throw FieldError(j.dump() + " is beyond the range of a whole number (32 bits)");
  return static_cast<int>(j.get<std::int64_t>());
}

// Brackets, commas and spaces all just end the current number, so "(1, 2.5)" and "1 2.5" both give
// {1, 2.5}. Empty text gives an empty list, so callers must check the count themselves.
std::vector<float> parseFloatList(std::string_view s) {
  std::vector<float> out;
  std::string cur;
  auto flush = [&] {
    if (!cur.empty()) out.push_back(parseFloat(cur));
    cur.clear();
  };
  for (char c : s) {
    if (c == '(' || c == ')' || c == '[' || c == ']' || c == ',' || c == ' ') flush();
    else cur += c;
  }
  // Stores the last number when the text does not end in a separator, as in "1, 2".
  flush();
  return out;
}

std::vector<std::string> parseListText(std::string_view s) {
  std::string error;
  const std::optional<nlohmann::json> j = parseJson(s, "", error);
  if (!j) throw FieldError(error);
  if (!j->is_array()) throw FieldError("expected a list in brackets");
  std::vector<std::string> out;
  // Dumping nested values lets each element go through its own kind's parse: ["a", [1, 2]] becomes
  // the texts a and [1,2].
  for (const auto& e : *j) out.push_back(e.is_string() ? e.get<std::string>() : e.dump());
  return out;
}

// The array must hold exactly `n` numbers; `what` only completes the error message. Range errors
// come from toFloat.
std::vector<float> readFloats(const nlohmann::json& j, size_t n, const char* what) {
  if (!j.is_array() || j.size() != n) throw FieldError("expected a list of " + std::to_string(n) + " " + what);
  std::vector<float> out;
  for (const auto& e : j) {
    if (!e.is_number()) throw FieldError("expected a list of " + std::to_string(n) + " " + what);
    out.push_back(toFloat(e));
  }
  return out;
}

std::string objectText(const Object* o) { return o ? o->path() : "null"; }

}  // namespace codec_detail

namespace {
int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
// Two hex digits make one component, scaled from 0-255 to 0-1: "#FF8000" gives 1, 128/255 (about
// 0.502) and 0. With six digits the alpha keeps its initial 1. The leading # is optional here.
Color parseHexColor(std::string_view s) {
  if (!s.empty() && s[0] == '#') s.remove_prefix(1);
  if (s.size() != 6 && s.size() != 8) throw FieldError("expected a colour like #RRGGBB or #RRGGBBAA");
  float parts[4] = {1, 1, 1, 1};
  for (size_t i = 0; i < s.size() / 2; ++i) {
    int hi = hexDigit(s[2 * i]), lo = hexDigit(s[2 * i + 1]);
    if (hi < 0 || lo < 0) throw FieldError("expected a colour like #RRGGBB or #RRGGBBAA");
    parts[i] = static_cast<float>(hi * 16 + lo) / 255.0f;
  }
  return {parts[0], parts[1], parts[2], parts[3]};
}
}  // namespace

void FieldCodec<Color>::read(Color& c, const nlohmann::json& j, FieldContext&) {
  if (j.is_string()) {
    c = parseHexColor(j.get<std::string>());
    return;
  }
  if (!j.is_array() || (j.size() != 3 && j.size() != 4))
    throw FieldError("expected a colour: [r, g, b], [r, g, b, a] or \"#RRGGBB\"");
  // A three-element array leaves alpha at 1. Components are taken as given, neither divided by 255
  // nor clamped.
  float parts[4] = {1, 1, 1, 1};
  for (size_t i = 0; i < j.size(); ++i) {
    if (!j[i].is_number()) throw FieldError("expected colour components as numbers");
    parts[i] = codec_detail::toFloat(j[i]);
  }
  c = {parts[0], parts[1], parts[2], parts[3]};
}

std::string FieldCodec<Color>::text(const Color& c) {
  return "(" + formatGeneral(c.r) + ", " + formatGeneral(c.g) + ", " + formatGeneral(c.b) + ", " + formatGeneral(c.a) +
         ")";
}

// Only a leading # selects the hex form; other text is read as a list of numbers, which also
// accepts what text() prints.
void FieldCodec<Color>::parse(Color& c, std::string_view s) {
  if (!s.empty() && s[0] == '#') {
    c = parseHexColor(s);
    return;
  }
  auto f = codec_detail::parseFloatList(s);
  if (f.size() != 3 && f.size() != 4) throw FieldError("expected 3 or 4 colour components");
  c = {f[0], f[1], f[2], f.size() == 4 ? f[3] : 1.0f};
}

// Compares parsed values, so "#FF0000" matches (1, 0, 0, 1). The tolerance is well below one hex
// step (1/255, about 0.0039), so neighbouring hex colours stay distinct. Malformed text throws
// instead of comparing unequal.
bool FieldCodec<Color>::equals(const Color& c, std::string_view s) {
  Color o;
  parse(o, s);
  return std::fabs(o.r - c.r) <= 1e-4f && std::fabs(o.g - c.g) <= 1e-4f && std::fabs(o.b - c.b) <= 1e-4f &&
         std::fabs(o.a - c.a) <= 1e-4f;
}

void FieldCodec<Quat>::read(Quat& q, const nlohmann::json& j, FieldContext&) {
  auto f = codec_detail::readFloats(j, 3, "Euler angles in degrees");
  q = Quat::euler(f[0], f[1], f[2]);
}

// Angles are derived back from the quaternion, and several triples can describe one rotation, so
// the text may differ from the angles that were set.
std::string FieldCodec<Quat>::text(const Quat& q) {
  Vec3 e = q.eulerAngles();
  return "(" + formatGeneral(e.x) + ", " + formatGeneral(e.y) + ", " + formatGeneral(e.z) + ")";
}

void FieldCodec<Quat>::parse(Quat& q, std::string_view s) {
  auto f = codec_detail::parseFloatList(s);
  if (f.size() != 3) throw FieldError("expected 3 Euler angles");
  q = Quat::euler(f[0], f[1], f[2]);
}

// Keys are collected in a local list, so one bad key rejects the whole curve and leaves the old
// one in place.
void FieldCodec<Curve>::read(Curve& c, const nlohmann::json& j, FieldContext&) {
  if (!j.is_array()) throw FieldError("expected a list of keys");
  std::vector<Keyframe> keys;
  for (const auto& k : j) {
    Keyframe key;
    if (k.is_array()) {
      if (k.size() < 2 || k.size() > 4) throw FieldError("a key is [time, value, inTangent, outTangent]");
      for (const auto& e : k)
        if (!e.is_number()) throw FieldError("a key's parts must be numbers");
      key.time = codec_detail::toFloat(k[0]);
      key.value = codec_detail::toFloat(k[1]);
      if (k.size() > 2) key.inTangent = codec_detail::toFloat(k[2]);
      // In the array form a missing outTangent copies inTangent: [0, 1, 2] gets 2 for both.
      key.outTangent = k.size() > 3 ? codec_detail::toFloat(k[3]) : key.inTangent;
    } else if (k.is_object()) {
      // The contains test must come before the lookup, because indexing a const JSON object with
      // an absent key is undefined.
      auto num = [&](const char* name, float def) {
        if (!k.contains(name)) return def;
        if (!k[name].is_number()) throw FieldError(std::string("key member '") + name + "' must be a number");
        return codec_detail::toFloat(k[name]);
      };
      if (!k.contains("time") || !k.contains("value")) throw FieldError("a key needs time and value");
      key.time = num("time", 0);
      key.value = num("value", 0);
      // In the object form each missing tangent is 0 on its own; outTangent does not follow
      // inTangent as it does in the array form.
      key.inTangent = num("inTangent", 0);
      key.outTangent = num("outTangent", 0);
    } else {
      throw FieldError("a key is [time, value, inTangent, outTangent]");
    }
    keys.push_back(key);
  }
  c = Curve(std::move(keys));
}

// Prints only time and value, as in "[(0, 1), (2, 5)]", so tangents cannot be recovered from this
// text.
std::string FieldCodec<Curve>::text(const Curve& c) {
  std::string out = "[";
  for (size_t i = 0; i < c.keys().size(); ++i) {
    const auto& k = c.keys()[i];
    out += (i ? ", " : "") + std::string("(") + formatGeneral(k.time) + ", " + formatGeneral(k.value) + ")";
  }
  return out + "]";
}

}  // namespace engine

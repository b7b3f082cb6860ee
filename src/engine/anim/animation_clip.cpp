/*
 * Turns a clip's JSON into curves and samples them. parseAnimationClip checks the document's top
 * level and hands each entry to parseCurve, which resolves what the curve animates, sorts its keys
 * and builds one Curve per axis through keyframes. A fault anywhere is thrown as a ParseError
 * carrying its place, and the one catch in parseAnimationClip turns it into the error text. For
 * playback, timeAt maps a state's normalised time to seconds, which then go to vectorAt,
 * rotationAt or numberAt according to the curve's kind.
 */
#include "engine/anim/animation_clip.h"

#include <algorithm>
#include <limits>

#include "engine/anim/anim_parse.h"
#include "engine/core/engine.h"

namespace engine {

using namespace anim_parse;

Vec3 ClipCurve::vectorAt(float t) const { return {axes[0].evaluate(t), axes[1].evaluate(t), axes[2].evaluate(t)}; }

// Quaternion axes are interpolated one by one, so between two unit keys the result is shorter than
// 1 and has to be normalised before it is a rotation.
Quat ClipCurve::rotationAt(float t) const {
  if (quaternion)
    return Quat{axes[0].evaluate(t), axes[1].evaluate(t), axes[2].evaluate(t), axes[3].evaluate(t)}.normalized();
  return Quat::euler(vectorAt(t));
}

float ClipCurve::numberAt(float t) const { return axes[0].evaluate(t); }

float AnimationClip::timeAt(double normalizedTime, bool loopIt) const {
  // Taking the floor also wraps times below 0: on a 2 s clip -0.25 becomes 0.75 and gives 1.5 s. A
  // looping time of exactly 1 gives 0, not the length; motionOf in the controller deals with that
  // seam itself.
  if (loopIt) return static_cast<float>((normalizedTime - std::floor(normalizedTime)) * length);
  return static_cast<float>(std::clamp(normalizedTime, 0.0, 1.0) * length);
}

namespace {

enum class Interpolation { Linear, Smooth, Step };

// One key with all its axes together, so that sorting and the quaternion steps treat it as a whole
// before it is split into one curve per axis.
struct RawKey {
  float time;
  std::vector<float> value;
};

// Tangents that make each segment what the interpolation asks for.
std::vector<Keyframe> keyframes(const std::vector<RawKey>& keys, size_t axis, Interpolation how) {
  std::vector<Keyframe> out(keys.size());
  for (size_t i = 0; i < keys.size(); ++i) {
    out[i].time = keys[i].time;
    out[i].value = keys[i].value[axis];
  }
  // Expects keys sorted by time. From value 1 at 0 s to value 5 at 2 s the slope is 2; two keys at
  // the same time give 0 instead of a division by zero.
  auto slope = [&](size_t a, size_t b) {
    const float dt = out[b].time - out[a].time;
    return dt > 0 ? (out[b].value - out[a].value) / dt : 0.0f;
  };
  for (size_t i = 0; i < out.size(); ++i) {
    switch (how) {
      case Interpolation::Linear:
        // The two ends of a segment get the same slope, which makes it straight. The outer sides
        // of the first and last key have no neighbour and stay flat.
        out[i].inTangent = i > 0 ? slope(i - 1, i) : 0;
        out[i].outTangent = i + 1 < out.size() ? slope(i, i + 1) : 0;
        break;
      // Smooth keeps the tangents a new Keyframe starts with, so a change to those defaults
      // changes every smooth curve.
      case Interpolation::Smooth:
        break;
      case Interpolation::Step:
        out[i].inTangent = out[i].outTangent = std::numeric_limits<float>::infinity();
        break;
    }
  }
  return out;
}

// The target is settled before the keys, because it decides how a key's value is read: a list of
// `width` numbers, one number, or true and false.
ClipCurve parseCurve(const json& j, const std::string& place, Engine& engine) {
  requireObject(j, place);
  onlyKeys(j, place, {"path", "property", "component", "field", "interpolation", "keys"});
  ClipCurve c;
  if (j.contains("path")) c.path = text(j["path"], at(place, "path"));
  // "." and "" both mean the controller's own object. One spelling is kept because sameTarget
  // compares paths as text and the root curves are found by an empty path.
  if (c.path == ".") c.path.clear();
  // Checks the path part by part; the min turns "no further slash" into the end of the text, so
  // the last part is looked at too. "A/.." gives "A", then "..", which is refused.
  for (size_t from = 0; from <= c.path.size();) {
    const size_t slash = std::min(c.path.find('/', from), c.path.size());
    if (c.path.compare(from, slash - from, "..") == 0)
      throw ParseError(at(place, "path"), "a clip animates only the objects below its controller's");
    from = slash + 1;
  }

  size_t width = 1;
  if (j.contains("property")) {
    if (j.contains("component") || j.contains("field"))
      throw ParseError(place, "a curve animates either a \"property\" or a component's \"field\"");
    const std::string p = text(j["property"], at(place, "property"));
    if (p == "position") {
      c.property = ClipProperty::Position;
      width = 3;
    } else if (p == "rotation") {
      c.property = ClipProperty::Rotation;
      width = 3;
    } else if (p == "quaternion") {
      c.property = ClipProperty::Rotation;
      c.quaternion = true;
      width = 4;
    } else if (p == "scale") {
      c.property = ClipProperty::Scale;
      width = 3;
    } else {
      throw ParseError(at(place, "property"), "\"" + p + "\" is no property (position, rotation, quaternion or scale)");
    }
  } else {
    if (!j.contains("component") || !j.contains("field"))
      throw ParseError(place, "a curve needs a \"property\", or a \"component\" and its \"field\"");
    c.property = ClipProperty::Field;
    c.component = text(j["component"], at(place, "component"));
    c.field = text(j["field"], at(place, "field"));
    const TypeInfo* type = engine.types().find(c.component);
    if (!type) throw ParseError(at(place, "component"), "unknown component type \"" + c.component + "\"");
    // Tested before the type's own fields, since the switch belongs to the component itself and is
    // not looked up among them.
    if (c.field == "enabled") {
      c.boolean = true;
    } else {
      const FieldInfo* f = type->field(c.field);
      if (!f) throw ParseError(at(place, "field"), c.component + " has no field \"" + c.field + "\"");
      const std::string named = c.component + "." + c.field;
      if (!f->settable)
        throw ParseError(at(place, "field"),
                         "curves animate bool and float fields; " + named + " is a read-only property");
      if (!f->setNumber)
        throw ParseError(at(place, "field"), "curves animate bool and float fields; " + named +
                                                 " holds a value of kind \"" + f->kind + "\"");
      c.boolean = f->kind == std::string("bool");
    }
  }

  Interpolation how = Interpolation::Linear;
  if (j.contains("interpolation")) {
    const std::string i = text(j["interpolation"], at(place, "interpolation"));
    if (i == "linear") how = Interpolation::Linear;
    else if (i == "smooth") how = Interpolation::Smooth;
    else if (i == "step") how = Interpolation::Step;
    else throw ParseError(at(place, "interpolation"), "\"" + i + "\" is not linear, smooth or step");
  }
  // A bool has nothing between its two values, so it steps whatever the file asks for; the name of
  // the interpolation has still been checked.
  if (c.boolean) how = Interpolation::Step;

  if (!j.contains("keys")) throw ParseError(place, "a curve needs \"keys\"");
  const json& keys = list(j["keys"], at(place, "keys"));
  // parseAnimationClip takes the last key of each axis, so an empty curve must not get past here.
  if (keys.empty()) throw ParseError(at(place, "keys"), "a curve needs at least one key");
  std::vector<RawKey> raw;
  for (size_t i = 0; i < keys.size(); ++i) {
    const std::string kp = at(at(place, "keys"), i);
    requireObject(keys[i], kp);
    onlyKeys(keys[i], kp, {"time", "value"});
    if (!keys[i].contains("time") || !keys[i].contains("value"))
      throw ParseError(kp, "a key needs \"time\" and \"value\"");
    RawKey k;
    k.time = number(keys[i]["time"], at(kp, "time"));
    const json& v = keys[i]["value"];
    const std::string vp = at(kp, "value");
    if (c.property == ClipProperty::Field) {
      // Bools are kept as 1 and 0 so that they share the float curves; the controller reads them
      // back against 0.5.
      k.value = {c.boolean ? (boolean(v, vp) ? 1.0f : 0.0f) : number(v, vp)};
    } else {
      if (!v.is_array() || v.size() != width)
        throw ParseError(vp, "expected a list of " + std::to_string(width) + " numbers");
      for (size_t a = 0; a < width; ++a) k.value.push_back(number(v[a], at(vp, a)));
    }
    raw.push_back(std::move(k));
  }
  // Keys may be written in any order. The sort is stable, so two keys at one time stay in the
  // order of the file.
  std::stable_sort(raw.begin(), raw.end(), [](const RawKey& a, const RawKey& b) { return a.time < b.time; });
  if (c.quaternion) {
    for (size_t i = 0; i < raw.size(); ++i) {
      auto& q = raw[i].value;
      const float len = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
      if (len < 1e-6f) throw ParseError(at(at(at(place, "keys"), i), "value"), "a quaternion of length 0");
      for (float& x : q) x /= len;
      // q and -q are the same rotation, but blending between them passes through zero. A key that
      // points away from its neighbour is negated: (0, 0, 0, 1) followed by (0, 0, 0, -1) becomes
      // the same key twice. The neighbour has already had its own sign settled, so the choice
      // carries down the whole curve.
      if (i > 0) {
        const auto& p = raw[i - 1].value;
        if (p[0] * q[0] + p[1] * q[1] + p[2] * q[2] + p[3] * q[3] < 0)
          for (float& x : q) x = -x;
      }
    }
  }
  for (size_t a = 0; a < width; ++a) c.axes.emplace_back(keyframes(raw, a, how));
  return c;
}

// The quaternion flag is left out on purpose of the comparison's result: "rotation" and
// "quaternion" curves on one path both drive the rotation and therefore clash.
bool sameTarget(const ClipCurve& a, const ClipCurve& b) {
  return a.path == b.path && a.property == b.property && a.component == b.component && a.field == b.field;
}

}  // namespace

std::shared_ptr<const AnimationClip> parseAnimationClip(const json& doc, const std::string& name, Engine& engine,
                                                        std::string& error) {
  try {
    requireObject(doc, "");
    onlyKeys(doc, "", {"length", "loop", "rootMotion", "curves", "comment"});
    auto clip = std::make_shared<AnimationClip>();
    clip->name = name;
    if (doc.contains("loop")) clip->loop = boolean(doc["loop"], "loop");
    // Has to be read before the curves, because the loop below uses it to pick out the root
    // curves.
    if (doc.contains("rootMotion")) clip->rootMotion = boolean(doc["rootMotion"], "rootMotion");
    if (!doc.contains("curves")) throw ParseError("", "a clip needs \"curves\"");
    const json& curves = list(doc["curves"], "curves");
    float lastKey = 0;
    for (size_t i = 0; i < curves.size(); ++i) {
      const std::string place = at(std::string("curves"), i);
      ClipCurve c = parseCurve(curves[i], place, engine);
      // Refusing duplicates also means that at most one position and one rotation curve exist for
      // the root, so a single index for each is enough.
      for (const ClipCurve& other : clip->curves)
        if (sameTarget(c, other)) throw ParseError(place, "another curve animates the same thing");
      for (const Curve& axis : c.axes) lastKey = std::max(lastKey, axis.keys().back().time);
      const int index = static_cast<int>(clip->curves.size());
      if (clip->rootMotion && c.path.empty() && c.property == ClipProperty::Position) clip->rootPositionCurve = index;
      if (clip->rootMotion && c.path.empty() && c.property == ClipProperty::Rotation) clip->rootRotationCurve = index;
      clip->curves.push_back(std::move(c));
    }
    clip->length = lastKey;
    // A given length replaces the last key's time and may be shorter or longer than it.
    if (doc.contains("length")) {
      clip->length = number(doc["length"], "length");
      if (clip->length < 0) throw ParseError("length", "a clip's length cannot be negative");
    }
    return clip;
  } catch (const ParseError& e) {
    error = e.what();
    return nullptr;
  }
}

}  // namespace engine

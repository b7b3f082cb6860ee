/*
 * Turns a controller's JSON document into the data the animation controller plays, checking it as
 * it goes. Parsing runs from the top down: parameters first, then each layer with its states,
 * their behaviours and transitions. Names of states and parameters become indices into their
 * vectors, so whatever a name refers to must already be in place when it is looked up. The first
 * mistake throws a ParseError carrying its place in the document, and the entry point at the end
 * turns that into a null result and an error text. The small queries at the top serve the parser's
 * lookups and give a state's timing.
 */
#include "engine/anim/animation_controller_data.h"

#include <cmath>

#include "engine/anim/anim_parse.h"
#include "engine/anim/state_behaviour.h"
#include "engine/core/engine.h"

namespace engine {

using namespace anim_parse;

// A state without a clip, or with one of zero length, counts as 1 long, so the result is always
// positive and can be divided by.
float AnimationState::length() const { return clip && clip->length > 0 ? clip->length : 1.0f; }

// The sign of the speed does not matter here: a clip of length 2 at speed -4 lasts 2 / 4 = 0.5.
// Speed 0 would divide by zero, so it falls back to the plain length.
float AnimationState::duration() const { return speed != 0 ? length() / std::fabs(speed) : length(); }

// Exact, case-sensitive match; -1 means none. The parser refuses duplicate names, so in parsed
// data the first match is the only one.
int AnimationLayer::findState(std::string_view stateName) const {
  for (size_t i = 0; i < states.size(); ++i)
    if (states[i].name == stateName) return static_cast<int>(i);
  return -1;
}

// Also called while the list is still being filled, when it sees just the parameters parsed so
// far; the duplicate check relies on that.
int AnimationControllerData::findParameter(std::string_view parameterName) const {
  for (size_t i = 0; i < parameters.size(); ++i)
    if (parameters[i].name == parameterName) return static_cast<int>(i);
  return -1;
}

namespace {

// Checks a behaviour's field values on a throw-away instance; object references are not looked
// up here, since they name objects of whichever object the controller sits on.
class CheckOnly : public FieldContext {
 public:
  explicit CheckOnly(Engine& e) : engine_(e) {}
  Engine& engine() override { return engine_; }
  // Drops both the name and the callback, so an object reference passes the check whatever object
  // it names.
  void resolveObject(std::string, std::function<std::string(Object&)>) override {}

 private:
  Engine& engine_;
};

// Serves a single parse call. It keeps references to the caller's name and clip loader, so it must
// not outlive them.
class Parser {
 public:
  Parser(Engine& engine, const std::string& name, const ClipLoader& loadClip)
      : engine_(engine), name_(name), loadClip_(loadClip) {}

  std::shared_ptr<const AnimationControllerData> parse(const json& doc) {
    requireObject(doc, "");
    onlyKeys(doc, "", {"parameters", "layers", "comment"});
    auto data = std::make_shared<AnimationControllerData>();
    data->name = name_;
    // Set before anything else is parsed, because parameter() and condition() search the
    // half-built data through this pointer. The shared pointer above keeps ownership.
    data_ = data.get();
    if (doc.contains("parameters")) {
      const json& ps = list(doc["parameters"], "parameters");
      for (size_t i = 0; i < ps.size(); ++i)
        data->parameters.push_back(parameter(ps[i], at(std::string("parameters"), i)));
    }
    if (!doc.contains("layers")) throw ParseError("", "a controller needs \"layers\"");
    const json& ls = list(doc["layers"], "layers");
    if (ls.empty()) throw ParseError("layers", "a controller needs at least one layer");
    // Layers come after the parameters, since the conditions in their transitions store parameter
    // indices.
    for (size_t i = 0; i < ls.size(); ++i) data->layers.push_back(layer(ls[i], at(std::string("layers"), i)));
    return data;
  }

 private:
  AnimationParameter parameter(const json& j, const std::string& place) {
    requireObject(j, place);
    onlyKeys(j, place, {"name", "type", "default"});
    AnimationParameter p;
    if (!j.contains("name")) throw ParseError(place, "a parameter needs a \"name\"");
    p.name = text(j["name"], at(place, "name"));
    if (p.name.empty()) throw ParseError(at(place, "name"), "a parameter's name cannot be empty");
    // The new parameter is appended only after this function returns, so it cannot match itself
    // here.
    if (data_->findParameter(p.name) >= 0)
      throw ParseError(at(place, "name"), "parameter \"" + p.name + "\" is declared twice");
    // A missing type becomes an empty string, which matches neither type and so ends in the same
    // error as a wrong one.
    const std::string type = j.contains("type") ? text(j["type"], at(place, "type")) : "";
    if (type == "bool") p.type = ParameterType::Bool;
    else if (type == "float") p.type = ParameterType::Float;
    else throw ParseError(at(place, "type"), "a parameter's \"type\" is \"bool\" or \"float\"");
    if (j.contains("default")) {
      const std::string dp = at(place, "default");
      // Both types share one float: a bool default of true is kept as 1 and false as 0.
      p.defaultValue =
          p.type == ParameterType::Bool ? (boolean(j["default"], dp) ? 1.0f : 0.0f) : number(j["default"], dp);
    }
    return p;
  }

  AnimationLayer layer(const json& j, const std::string& place) {
    requireObject(j, place);
    onlyKeys(j, place, {"name", "weight", "defaultState", "states", "anyState"});
    AnimationLayer l;
    if (j.contains("name")) l.name = text(j["name"], at(place, "name"));
    if (j.contains("weight")) {
      l.weight = number(j["weight"], at(place, "weight"));
      if (l.weight < 0 || l.weight > 1) throw ParseError(at(place, "weight"), "a layer's weight lies within 0 … 1");
    }
    if (!j.contains("states")) throw ParseError(place, "a layer needs \"states\"");
    const json& ss = list(j["states"], at(place, "states"));
    if (ss.empty()) throw ParseError(at(place, "states"), "a layer needs at least one state");
    // Names first, so that transitions may lead to states written after them.
    for (size_t i = 0; i < ss.size(); ++i) {
      const std::string sp = at(at(place, "states"), i);
      requireObject(ss[i], sp);
      if (!ss[i].contains("name")) throw ParseError(sp, "a state needs a \"name\"");
      AnimationState s;
      s.name = text(ss[i]["name"], at(sp, "name"));
      if (s.name.empty()) throw ParseError(at(sp, "name"), "a state's name cannot be empty");
      // Checked before the state is appended, so a hit means an earlier state has the name.
      if (l.findState(s.name) >= 0) throw ParseError(at(sp, "name"), "state \"" + s.name + "\" is declared twice");
      l.states.push_back(std::move(s));
    }
    // Second pass: fills each state in place. The vector no longer grows, so the reference to its
    // element stays valid and the indices that transitions store stay right.
    for (size_t i = 0; i < ss.size(); ++i) state(ss[i], at(at(place, "states"), i), l, l.states[i]);
    if (j.contains("defaultState")) {
      const std::string d = text(j["defaultState"], at(place, "defaultState"));
      l.defaultState = l.findState(d);
      if (l.defaultState < 0) throw ParseError(at(place, "defaultState"), "no state \"" + d + "\" in this layer");
    }
    if (j.contains("anyState")) {
      const json& ts = list(j["anyState"], at(place, "anyState"));
      for (size_t i = 0; i < ts.size(); ++i) l.anyState.push_back(transition(ts[i], at(at(place, "anyState"), i), l));
    }
    return l;
  }

  // The caller's first pass has already made sure that j is an object and has taken its name. The
  // layer is passed along so that transitions can find their target states.
  void state(const json& j, const std::string& place, const AnimationLayer& l, AnimationState& s) {
    onlyKeys(j, place, {"name", "clip", "speed", "loop", "behaviours", "transitions"});
    if (j.contains("clip")) {
      const json& c = j["clip"];
      const std::string cp = at(place, "clip");
      std::string error;
      if (c.is_string()) {
        s.clip = loadClip_(c.get<std::string>(), error);
      } else if (c.is_object()) {
        // A clip written inline is named after the controller and its place in it, which keeps
        // several inline clips of one file apart.
        s.clip = parseAnimationClip(c, name_ + "#" + cp, engine_, error);
      } else {
        throw ParseError(cp, "expected a clip file's name or a clip");
      }
      // Covers both ways of getting a clip: either one returns null on failure, and its error text
      // is passed on with the place added.
      if (!s.clip) throw ParseError(cp, error);
    }
    // The clip's own setting is the default and the state's "loop" key overrides it, so this must
    // run after the clip is loaded and before that key is read. Without a clip the default is not
    // to loop.
    s.loop = s.clip && s.clip->loop;
    if (j.contains("loop")) s.loop = boolean(j["loop"], at(place, "loop"));
    if (j.contains("speed")) s.speed = number(j["speed"], at(place, "speed"));
    if (j.contains("behaviours")) {
      const json& bs = list(j["behaviours"], at(place, "behaviours"));
      for (size_t i = 0; i < bs.size(); ++i) s.behaviours.push_back(behaviour(bs[i], at(at(place, "behaviours"), i)));
    }
    if (j.contains("transitions")) {
      const json& ts = list(j["transitions"], at(place, "transitions"));
      for (size_t i = 0; i < ts.size(); ++i)
        s.transitions.push_back(transition(ts[i], at(at(place, "transitions"), i), l));
    }
  }

  // The definition keeps the field values as raw JSON. They are tried out here so that a bad one
  // fails the parse with its place.
  StateBehaviourDef behaviour(const json& j, const std::string& place) {
    requireObject(j, place);
    if (!j.contains("type")) throw ParseError(place, "a behaviour needs a \"type\"");
    StateBehaviourDef def;
    def.place = "anim/" + name_ + ": " + place;
    const std::string typeName = text(j["type"], at(place, "type"));
    def.type = engine_.types().find(typeName);
    if (!def.type) throw ParseError(at(place, "type"), "unknown component type \"" + typeName + "\"");
    def.fields = json::object();
    // Everything but "type" is taken as a field of the behaviour; unknown names are caught by the
    // check below.
    for (auto it = j.begin(); it != j.end(); ++it)
      if (it.key() != "type") def.fields[it.key()] = it.value();
    std::string error;
    if (!makeStateBehaviourChecked(def, error)) throw ParseError(place, error);
    return def;
  }

  // Returns false with the reason in error. The test for a factory comes first because the next
  // step calls it.
  bool makeStateBehaviourChecked(const StateBehaviourDef& def, std::string& error) {
    if (!def.type->create) {
      error = def.type->name + " cannot be made from a file";
      return false;
    }
    // The probe takes the values only to see whether they can be read, and is destroyed on return.
    std::unique_ptr<Component> probe = def.type->create();
    if (!dynamic_cast<StateBehaviour*>(probe.get())) {
      error = def.type->name + " is not a state behaviour";
      return false;
    }
    CheckOnly ctx(engine_);
    for (auto it = def.fields.begin(); it != def.fields.end(); ++it) {
      const FieldInfo* f = def.type->field(it.key());
      if (!f) {
        error = it.key() + ": " + def.type->name + " has no such field";
        return false;
      }
      if (!f->settable) {
        error = it.key() + ": a read-only property that " + def.type->name + " keeps itself";
        return false;
      }
      try {
        // Converts the JSON value and stores it in the probe; a value that does not fit throws,
        // and the handler adds the field's name and kind.
        f->read(*probe, it.value(), ctx);
      } catch (const FieldError& e) {
        error = it.key() + ": " + e.what() + " (a " + f->kind + " field)";
        return false;
      }
    }
    return true;
  }

  AnimationTransition transition(const json& j, const std::string& place, const AnimationLayer& l) {
    requireObject(j, place);
    onlyKeys(j, place, {"to", "conditions", "exitTime", "fade", "fadeSeconds", "start"});
    AnimationTransition t;
    if (!j.contains("to")) throw ParseError(place, "a transition needs a state to go \"to\"");
    const std::string to = text(j["to"], at(place, "to"));
    // Every state of the layer is already named at this point, so the target may be a later state
    // or the very state that holds the transition.
    t.to = l.findState(to);
    if (t.to < 0) throw ParseError(at(place, "to"), "no state \"" + to + "\" in this layer");
    if (j.contains("conditions")) {
      const json& cs = list(j["conditions"], at(place, "conditions"));
      for (size_t i = 0; i < cs.size(); ++i) t.conditions.push_back(condition(cs[i], at(at(place, "conditions"), i)));
    }
    if (j.contains("exitTime")) {
      t.exitTime = number(j["exitTime"], at(place, "exitTime"));
      if (*t.exitTime < 0) throw ParseError(at(place, "exitTime"), "an exit time cannot be negative");
    }
    if (t.conditions.empty() && !t.exitTime)
      throw ParseError(place, "a transition needs conditions or an exit time, or it would be taken every frame");
    // Both keys are stored in the same member, so one would overwrite the other.
    if (j.contains("fade") && j.contains("fadeSeconds"))
      throw ParseError(place, "give the fade as \"fade\" or as \"fadeSeconds\", not both");
    if (j.contains("fade")) t.fade = number(j["fade"], at(place, "fade"));
    if (j.contains("fadeSeconds")) {
      t.fade = number(j["fadeSeconds"], at(place, "fadeSeconds"));
      // The number alone does not tell its unit: 0.25 is stored alike for both keys, and this flag
      // marks it as seconds.
      t.fadeInSeconds = true;
    }
    // Placed after both keys are read, so one test covers either form.
    if (t.fade < 0) throw ParseError(place, "a fade cannot be negative");
    if (j.contains("start")) t.start = number(j["start"], at(place, "start"));
    return t;
  }

  TransitionCondition condition(const json& j, const std::string& place) {
    requireObject(j, place);
    onlyKeys(j, place, {"parameter", "is", "greater", "less"});
    if (!j.contains("parameter")) throw ParseError(place, "a condition needs a \"parameter\"");
    const std::string name = text(j["parameter"], at(place, "parameter"));
    TransitionCondition c;
    c.parameter = data_->findParameter(name);
    if (c.parameter < 0) throw ParseError(at(place, "parameter"), "no parameter \"" + name + "\"");
    const bool isBool = data_->parameters[static_cast<size_t>(c.parameter)].type == ParameterType::Bool;
    // Counts the tests present, and exactly one is allowed. "greater" and "less" together give 2
    // and are refused, so a range takes two conditions.
    const int tests = static_cast<int>(j.contains("is")) + static_cast<int>(j.contains("greater")) +
                      static_cast<int>(j.contains("less"));
    if (tests != 1) throw ParseError(place, "a condition has one test: \"is\", \"greater\" or \"less\"");
    if (j.contains("is")) {
      if (!isBool)
        throw ParseError(at(place, "is"), "\"" + name + "\" is a float: test it with \"greater\" or \"less\"");
      c.test =
          boolean(j["is"], at(place, "is")) ? TransitionCondition::Test::IsTrue : TransitionCondition::Test::IsFalse;
    } else {
      // Exactly one test is present and it is not "is", so without "greater" it must be "less".
      const char* key = j.contains("greater") ? "greater" : "less";
      if (isBool) throw ParseError(at(place, key), "\"" + name + "\" is a bool: test it with \"is\"");
      c.test = j.contains("greater") ? TransitionCondition::Test::Greater : TransitionCondition::Test::Less;
      c.threshold = number(j[key], at(place, key));
    }
    return c;
  }

  Engine& engine_;
  const std::string& name_;
  const ClipLoader& loadClip_;
  AnimationControllerData* data_ = nullptr;
};

}  // namespace

// On failure the half-built data is freed and the result is null with error set; on success error
// is left untouched. Only ParseError is caught, so any other exception reaches the caller.
std::shared_ptr<const AnimationControllerData> parseAnimationController(const json& doc, const std::string& name,
                                                                        Engine& engine, const ClipLoader& loadClip,
                                                                        std::string& error) {
  try {
    return Parser(engine, name, loadClip).parse(doc);
  } catch (const ParseError& e) {
    error = e.what();
    return nullptr;
  }
}

}  // namespace engine

/*
 * Runs a controller's layers on an object and those below it. Game code changes parameters,
 * weights and requests, which ensureData sizes for the assigned controller; animateInternal picks
 * them up on the next pass. That pass starts the machine if the controller changed, steps each
 * layer (request, time, transition), moves the root and writes the blended pose. Clips meet in
 * channels_, one slot per animated value, so poses can be mixed slot by slot. State behaviours run
 * in the middle of this and may disable or replace the controller, so the pass asks running()
 * again before it goes on.
 */
#include "engine/anim/animation_controller.h"

#include <algorithm>
#include <cmath>

#include "engine/anim/animation_system.h"
#include "engine/core/format.h"
#include "engine/core/mathf.h"

namespace engine {

namespace {

using Sample = AnimationController::Sample;
using ChannelKind = AnimationController::ChannelKind;

Sample mix(const Sample& a, const Sample& b, float w, ChannelKind kind) {
  Sample out;
  out.set = true;
  switch (kind) {
    case ChannelKind::Position:
    case ChannelKind::Scale:
      out.v = a.v + (b.v - a.v) * w;
      break;
    case ChannelKind::Rotation:
      out.q = slerp(a.q, b.q, w).normalized();
      break;
    case ChannelKind::Number:
      out.f = a.f + (b.f - a.f) * w;
      break;
  }
  return out;
}

// Behaviour fields that name objects name them from the controller's object.
class BehaviourFields : public FieldContext {
 public:
  explicit BehaviourFields(Object& owner) : owner_(owner) {}
  Engine& engine() override { return owner_.engine(); }
  // A leading "/" searches the whole scene, any other path searches below the owner, and an owner
  // without a scene finds nothing. Failures are left in `error`, which makeBehaviours reads and
  // clears after each field.
  void resolveObject(std::string path, std::function<std::string(Object&)> assign) override {
    Object* o = nullptr;
    if (path.empty() || path == ".") o = &owner_;
    else if (path.front() == '/') o = owner_.scene() ? owner_.scene()->find(path) : nullptr;
    else o = owner_.findChild(path);
    if (!o) {
      error = "no object at path \"" + path + "\"";
      return;
    }
    if (std::string why = assign(*o); !why.empty()) error = why;
  }
  std::string error;

 private:
  Object& owner_;
};

}  // namespace

void AnimationController::describe(TypeBuilder<AnimationController>& t) {
  // State, time and transition are shown for layer 0; the other layers are reached through the
  // methods that take a layer.
  t.field("controller", &AnimationController::controller)
      .field("applyRootMotion", &AnimationController::applyRootMotion)
      .property("state", [](const AnimationController& c) { return c.currentState(0); })
      .property("normalizedTime", [](const AnimationController& c) { return c.normalizedTime(0); })
      .property("inTransition", [](const AnimationController& c) { return c.inTransition(0); })
      .property("parameters", &AnimationController::parametersText);
}

AnimationController::AnimationController() = default;

AnimationController::~AnimationController() {
  // Sequences are stopped while the behaviours that own them still exist. Unlike stop(), this
  // calls no onStateExit.
  for (auto& run : layers_)
    for (auto& list : run.behaviours)
      for (auto& b : list) engine().scheduler().stopOwnedBy(b.get());
}

// ---- parameters and requests -------------------------------------------------------------------

bool AnimationController::ensureData() {
  if (!controller) return false;
  // Values already set survive repeated calls for the same controller. A different controller
  // drops them all: parameters and weights return to the file's defaults and pending requests are
  // forgotten. Because this does not wait for start(), a parameter can be set right after the
  // controller is assigned.
  if (dataFor_ == controller.get()) return true;
  dataFor_ = controller.get();
  params_.clear();
  for (const auto& p : controller->parameters) params_.push_back(p.defaultValue);
  weights_.clear();
  for (const auto& l : controller->layers) weights_.push_back(l.weight);
  requests_.assign(controller->layers.size(), std::nullopt);
  return true;
}

void AnimationController::warnOnce(const std::string& key, const std::string& text) const {
  // The insert succeeds the first time a key is seen, so a faulty call repeated in every frame
  // logs one line. The key, not the text, decides what counts as the same fault.
  if (warned_.insert(key).second) engine().log().error(Component::describe() + ": " + text);
}

// Gives -1 after a warning when there is no controller, no such name, or the parameter has the
// other type. `use` completes the sentence "no controller to ...".
int AnimationController::parameterIndex(const std::string& name, ParameterType type, const char* use) const {
  if (!controller) {
    warnOnce("controller", std::string("no controller to ") + use);
    return -1;
  }
  const int i = controller->findParameter(name);
  if (i < 0) {
    warnOnce("parameter:" + name, "no parameter \"" + name + "\" in anim/" + controller->name);
    return -1;
  }
  if (controller->parameters[static_cast<size_t>(i)].type != type) {
    warnOnce("type:" + name, "parameter \"" + name + "\" is a " +
                                 (type == ParameterType::Bool ? "float, not a bool" : "bool, not a float"));
    return -1;
  }
  return i;
}

void AnimationController::setBool(const std::string& name, bool value) {
  const int i = parameterIndex(name, ParameterType::Bool, "set a parameter in");
  // params_ holds floats for both types, with 1 and 0 for bools. The index comes from the assigned
  // controller, so ensureData must bring params_ in line with it before the write.
  if (i >= 0 && ensureData()) params_[static_cast<size_t>(i)] = value ? 1.0f : 0.0f;
}

void AnimationController::setFloat(const std::string& name, float value) {
  const int i = parameterIndex(name, ParameterType::Float, "set a parameter in");
  if (i >= 0 && ensureData()) params_[static_cast<size_t>(i)] = value;
}

bool AnimationController::getBool(const std::string& name) const {
  const int i = parameterIndex(name, ParameterType::Bool, "read a parameter from");
  if (i < 0) return false;
  const size_t k = static_cast<size_t>(i);
  // A const read cannot call ensureData. While the stored values still belong to another
  // controller, the default is what ensureData would put there.
  return (dataFor_ == controller.get() ? params_[k] : controller->parameters[k].defaultValue) > 0.5f;
}

float AnimationController::getFloat(const std::string& name) const {
  const int i = parameterIndex(name, ParameterType::Float, "read a parameter from");
  if (i < 0) return 0;
  const size_t k = static_cast<size_t>(i);
  return dataFor_ == controller.get() ? params_[k] : controller->parameters[k].defaultValue;
}

std::string AnimationController::parametersText() const {
  if (!controller) return "";
  std::string out;
  for (size_t i = 0; i < controller->parameters.size(); ++i) {
    const auto& p = controller->parameters[i];
    const float v = dataFor_ == controller.get() ? params_[i] : p.defaultValue;
    out += (i ? ", " : "") + p.name + "=" +
           (p.type == ParameterType::Bool ? std::string(v > 0.5f ? "true" : "false") : formatGeneral(v));
  }
  return out;
}

bool AnimationController::resolveRequest(const std::string& state, int& layer, int& index) {
  if (!controller) {
    warnOnce("controller", "no controller to play \"" + state + "\" in");
    return false;
  }
  const int layers = static_cast<int>(controller->layers.size());
  // Layer -1 searches from layer 0 upwards and the first match wins; `layer` is then overwritten
  // with the layer found, which the caller uses as an index.
  if (layer == -1) {
    for (int l = 0; l < layers; ++l) {
      index = controller->layers[static_cast<size_t>(l)].findState(state);
      if (index >= 0) {
        layer = l;
        return true;
      }
    }
    warnOnce("state:" + state, "no state \"" + state + "\" in anim/" + controller->name);
    return false;
  }
  if (layer < 0 || layer >= layers) {
    warnOnce("layer:" + std::to_string(layer), "no layer " + std::to_string(layer) + " in anim/" + controller->name);
    return false;
  }
  index = controller->layers[static_cast<size_t>(layer)].findState(state);
  if (index < 0) {
    warnOnce("state:" + std::to_string(layer) + ":" + state,
             "no state \"" + state + "\" on layer " + std::to_string(layer) + " of anim/" + controller->name);
    return false;
  }
  return true;
}

// Only notes the request; the next pass carries it out, and a later request on the same layer
// replaces it. The fade is a share of the new state's duration, so 0.25 into a state of 2 s takes
// 0.5 s. A negative or non-finite fade counts as 0.
void AnimationController::crossFade(const std::string& state, float normalizedFade, int layer,
                                    std::optional<float> normalizedStart) {
  int index = -1;
  if (!resolveRequest(state, layer, index) || !ensureData()) return;
  Request r;
  r.state = index;
  r.fade = std::isfinite(normalizedFade) && normalizedFade > 0 ? normalizedFade : 0;
  if (normalizedStart && std::isfinite(*normalizedStart)) r.start = normalizedStart;
  requests_[static_cast<size_t>(layer)] = r;
}

void AnimationController::play(const std::string& state, int layer, std::optional<float> normalizedTime) {
  int index = -1;
  if (!resolveRequest(state, layer, index) || !ensureData()) return;
  Request r;
  r.state = index;
  // A cut differs from a crossFade of length 0 when the state is already current: a cut also ends
  // a fade that is under way, see applyRequest.
  r.cut = true;
  if (normalizedTime && std::isfinite(*normalizedTime)) r.start = normalizedTime;
  requests_[static_cast<size_t>(layer)] = r;
}

// ---- reading the state ------------------------------------------------------------------------

std::string AnimationController::currentState(int layer) const {
  if (!controller || layer < 0 || layer >= static_cast<int>(controller->layers.size())) return "";
  const auto& l = controller->layers[static_cast<size_t>(layer)];
  // Before the first pass the default state is reported, since that is the one start() will enter.
  if (machineFor_ != controller || layers_.empty()) return l.states[static_cast<size_t>(l.defaultState)].name;
  return l.states[static_cast<size_t>(layers_[static_cast<size_t>(layer)].current.state)].name;
}

float AnimationController::normalizedTime(int layer) const {
  if (machineFor_ != controller || layer < 0 || layer >= static_cast<int>(layers_.size())) return 0;
  // The time is not wrapped, so in a looping state 2.25 means a quarter of the way through the
  // third round.
  return static_cast<float>(layers_[static_cast<size_t>(layer)].current.time);
}

bool AnimationController::inTransition(int layer) const {
  if (machineFor_ != controller || layer < 0 || layer >= static_cast<int>(layers_.size())) return false;
  return layers_[static_cast<size_t>(layer)].fading;
}

int AnimationController::layerCount() const { return controller ? static_cast<int>(controller->layers.size()) : 0; }

float AnimationController::layerWeight(int layer) const {
  // The base layer has full weight whatever setLayerWeight stored for it, and writePose treats it
  // the same way.
  if (layer == 0) return 1;
  if (layer < 0 || layer >= layerCount()) return 0;
  const size_t k = static_cast<size_t>(layer);
  return dataFor_ == controller.get() ? weights_[k] : controller->layers[k].weight;
}

void AnimationController::setLayerWeight(int layer, float weight) {
  if (layer < 0 || layer >= layerCount()) {
    warnOnce("layer:" + std::to_string(layer), "no layer " + std::to_string(layer) + " to weigh");
    return;
  }
  if (!ensureData()) return;
  // Non-finite weights are caught first because clamp would let a NaN through into the pose.
  weights_[static_cast<size_t>(layer)] = std::isfinite(weight) ? std::clamp(weight, 0.0f, 1.0f) : 0.0f;
}

// ---- lifecycle --------------------------------------------------------------------------------

void AnimationController::onEnable() { animationSystem(engine()).add(this); }

// The layers and their times are kept, so a controller enabled again with the same data goes on
// from where it stood, without exit or enter calls.
void AnimationController::onDisable() {
  animationSystem(engine()).remove(this);
  // A behaviour's sequences end with its controller's part in the frame.
  for (auto& run : layers_)
    for (auto& list : run.behaviours)
      for (auto& b : list) engine().scheduler().stopOwnedBy(b.get());
}

// Tells whether the pass may go on after a behaviour has run. The data is checked apart from the
// controller because a behaviour can assign another controller, set a parameter on it and assign
// the old one back: params_ and weights_ then have the other one's sizes while layers_ still
// belongs to this one.
bool AnimationController::running() const {
  return lifeToken()->alive && isActiveAndEnabled() && machineFor_ == controller && dataFor_ == machineFor_.get();
}

// The behaviours run here can change the controller, so callers that have more to do afterwards
// check running() first.
void AnimationController::callBehaviours(size_t layer, int state, bool enter) {
  if (state < 0) return;
  const AnimationStateInfo info{machineFor_->layers[layer].states[static_cast<size_t>(state)].name,
                                static_cast<int>(layer)};
  for (auto& b : layers_[layer].behaviours[static_cast<size_t>(state)]) {
    StateBehaviour& sb = *b;
    engine().invoke(sb, [&] {
      if (enter) sb.onStateEnter(info);
      else sb.onStateExit(info);
    });
  }
}

void AnimationController::makeBehaviours(LayerRun& run, const AnimationLayer& layer) {
  // One list per state, in the order of the layer's states, so that a state's index finds its
  // behaviours.
  run.behaviours.resize(layer.states.size());
  for (size_t s = 0; s < layer.states.size(); ++s) {
    for (const StateBehaviourDef& def : layer.states[s].behaviours) {
      std::unique_ptr<Component> made = def.type->create();
      if (!dynamic_cast<StateBehaviour*>(made.get())) continue;  // the file's check refused such types already
      // Ownership is released after the type check has passed; a component of another type is
      // still owned by `made` and goes with it.
      std::unique_ptr<StateBehaviour> b(static_cast<StateBehaviour*>(made.release()));
      b->bindInternal(object(), *def.type);
      b->bindControllerInternal(*this);
      BehaviourFields ctx(object());
      for (auto it = def.fields.begin(); it != def.fields.end(); ++it) {
        const FieldInfo* f = def.type->field(it.key());
        // A bad field is reported and skipped; the remaining fields are still read and the
        // behaviour is still made. Clearing the error afterwards keeps it from being blamed on the
        // next field.
        try {
          if (f) f->read(*b, it.value(), ctx);
        } catch (const FieldError& e) {
          ctx.error = e.what();
        }
        if (!ctx.error.empty()) {
          warnOnce(def.place + it.key(), def.place + ", field \"" + it.key() + "\": " + ctx.error);
          ctx.error.clear();
        }
      }
      run.behaviours[s].push_back(std::move(b));
    }
  }
}

void AnimationController::bindClip(const AnimationClip& clip) {
  // Maps each curve of the clip to its slot in channels_. Curves that are not bound keep -1 and
  // are passed over when sampling: root motion curves, which motionOf reads directly, and curves
  // whose object or component is not found.
  std::vector<int> map(clip.curves.size(), -1);
  for (size_t i = 0; i < clip.curves.size(); ++i) {
    const ClipCurve& curve = clip.curves[i];
    const int index = static_cast<int>(i);
    if (index == clip.rootPositionCurve || index == clip.rootRotationCurve) continue;
    Object* target = curve.path.empty() ? &object() : object().findChild(curve.path);
    if (!target) {
      warnOnce("path:" + clip.name + ":" + curve.path,
               "clip " + clip.name + " animates \"" + curve.path + "\", which is not below " + object().path());
      continue;
    }
    Channel ch;
    ch.object = target;
    // The resting value is what the target holds at this moment. start() binds all clips before a
    // pose is written, so no clip of this controller has touched it yet.
    ch.rest.set = true;
    switch (curve.property) {
      case ClipProperty::Position:
        ch.kind = ChannelKind::Position;
        ch.rest.v = target->transform().localPosition();
        break;
      case ClipProperty::Rotation:
        ch.kind = ChannelKind::Rotation;
        ch.rest.q = target->transform().localRotation();
        break;
      case ClipProperty::Scale:
        ch.kind = ChannelKind::Scale;
        ch.rest.v = target->transform().localScale();
        break;
      case ClipProperty::Field: {
        ch.kind = ChannelKind::Number;
        Component* c = target->findComponent(curve.component);
        if (!c) {
          warnOnce(
              "component:" + clip.name + ":" + curve.path + ":" + curve.component,
              "clip " + clip.name + " animates a " + curve.component + " on " + target->path() + ", which has none");
          continue;
        }
        ch.component = c;
        // A null field on a Number channel stands for the component's enabled switch; shown() and
        // writePose() read it the same way.
        ch.field = curve.field == "enabled" ? nullptr : c->type().field(curve.field);
        if (ch.field && !ch.field->setNumber) continue;
        ch.rest.f = ch.field ? ch.field->number(*c) : (c->enabled() ? 1.0f : 0.0f);
        break;
      }
    }
    // Curves that drive the same value share one channel, also across clips. If a walk and a run
    // clip both turn "Body/Head", both map to one slot and a fade between them mixes those two
    // values. The first binding's resting value is kept.
    int found = -1;
    for (size_t k = 0; k < channels_.size() && found < 0; ++k) {
      const Channel& o = channels_[k];
      if (o.kind == ch.kind && o.object.get() == target && o.component.get() == ch.component.get() &&
          o.field == ch.field)
        found = static_cast<int>(k);
    }
    if (found < 0) {
      found = static_cast<int>(channels_.size());
      channels_.push_back(std::move(ch));
    }
    map[i] = found;
  }
  bindings_[&clip] = std::move(map);
}

// The old machine is stopped first, while its layers still exist. Clips are bound and every layer
// gets its default state before any behaviour is called, so an enter call can already ask about
// all layers.
void AnimationController::start() {
  if (machineFor_) stop();
  machineFor_ = controller;
  ensureData();
  for (const auto& layer : machineFor_->layers)
    for (const auto& s : layer.states)
      if (s.clip && !bindings_.count(s.clip.get())) bindClip(*s.clip);
  layers_.resize(machineFor_->layers.size());
  for (size_t i = 0; i < layers_.size(); ++i) {
    const AnimationLayer& layer = machineFor_->layers[i];
    makeBehaviours(layers_[i], layer);
    layers_[i].current = Playback{layer.defaultState, 0, 0};
    // Keeps stepLayer from advancing the layer in this pass, so the state is first shown at its
    // start time.
    layers_[i].fresh = true;
  }
  // Stops early when an enter call disables or replaces the controller.
  for (size_t i = 0; i < layers_.size() && running(); ++i) callBehaviours(i, layers_[i].current.state, true);
}

void AnimationController::stop() {
  // Exit calls come first, since they need layers_ and machineFor_ as they were. The parameters
  // and dataFor_ are left alone: they may already hold values set for the controller that is about
  // to start.
  for (size_t i = 0; i < layers_.size(); ++i) callBehaviours(i, layers_[i].current.state, false);
  for (auto& run : layers_)
    for (auto& list : run.behaviours)
      for (auto& b : list) engine().scheduler().stopOwnedBy(b.get());
  layers_.clear();
  channels_.clear();
  bindings_.clear();
  machineFor_ = nullptr;
}

// ---- the pass ---------------------------------------------------------------------------------

void AnimationController::animateInternal() {
  if (!controller) return;
  if (machineFor_ != controller) start();
  // Needed even without a start: if the controller was swapped and put back between two passes,
  // the stored values still belong to the other one.
  ensureData();
  const float dt = engine().time().frameTime();
  for (size_t i = 0; i < layers_.size(); ++i) {
    // A behaviour called for a lower layer may have ended the run; the rest of the pass, pose
    // included, is then dropped.
    if (!running()) return;
    stepLayer(i, dt);
  }
  if (!running()) return;
  // Root motion goes first, so a pose curve that places the object itself has the last word.
  applyRootMotionStep();
  writePose();
  // A fade ends after the pass that shows it complete, so that what only the old state animated
  // is written back to its resting value once.
  for (auto& run : layers_) {
    run.fresh = false;
    run.fadeStartedThisPass = false;
    // With a fade of 0.5 s and frames of 0.25 s, the pass that starts it shows weight 0, the next
    // 0.5 and the third 1; the fade ends after that third pass.
    if (run.fading && run.fadeElapsed >= run.fadeLength) {
      run.fading = false;
      run.snapshot.clear();
    }
  }
}

void AnimationController::stepLayer(size_t i, float dt) {
  LayerRun& run = layers_[i];
  const AnimationLayer& layer = machineFor_->layers[i];
  // Requests are handled before transitions and may interrupt a fade, while transitions wait until
  // no fade is running.
  applyRequest(i);
  if (!running()) return;
  auto advance = [&](Playback& p) {
    const AnimationState& s = layer.states[static_cast<size_t>(p.state)];
    p.prevTime = p.time;
    // Time counts in lengths of the state, not seconds: 0.5 s at speed 2 in a state of length 4
    // adds 0.25. prevTime keeps the old value for motionOf, which needs the stretch covered in
    // this pass.
    p.time += static_cast<double>(dt) * s.speed / s.length();
  };
  if (!run.fresh) advance(run.current);
  if (run.fading) {
    // The state being left plays on during the fade; a snapshot is a frozen pose and has no time
    // to advance.
    if (!run.fromSnapshot) advance(run.source);
    if (!run.fadeStartedThisPass) run.fadeElapsed += dt;
  }
  if (!run.fading) takeTransition(i);
}

void AnimationController::applyRequest(size_t i) {
  if (!requests_[i]) return;
  // Copied and cleared before anything is called, so that a request made by a behaviour during the
  // switch is kept for the next pass.
  const Request r = *requests_[i];
  requests_[i].reset();
  LayerRun& run = layers_[i];
  // Asking for the current state neither leaves nor enters it. With a start time it jumps there,
  // and setting both times alike keeps the root from moving by the jump.
  if (r.state == run.current.state) {
    if (r.start) {
      run.current.time = run.current.prevTime = *r.start;
      run.fresh = true;
    }
    if (r.cut && run.fading) {
      run.fading = false;
      run.snapshot.clear();
    }
    return;
  }
  const float fade = r.cut ? 0 : r.fade * machineFor_->layers[i].states[static_cast<size_t>(r.state)].duration();
  switchTo(i, r.state, fade, r.start.value_or(0.0f));
}

// All conditions must hold, and a transition without conditions depends on its exit time alone. An
// exit time of 0.75 is met from 0.75 onwards, in later rounds too, because the time is not
// wrapped.
bool AnimationController::holds(const AnimationTransition& t, const LayerRun& run, const AnimationLayer&) const {
  if (t.exitTime && run.current.time < *t.exitTime) return false;
  for (const TransitionCondition& c : t.conditions) {
    const float v = params_[static_cast<size_t>(c.parameter)];
    switch (c.test) {
      case TransitionCondition::Test::IsTrue:
        if (!(v > 0.5f)) return false;
        break;
      case TransitionCondition::Test::IsFalse:
        if (v > 0.5f) return false;
        break;
      case TransitionCondition::Test::Greater:
        // Written as a negated comparison so that a NaN parameter fails the test; the Less case
        // does the same.
        if (!(v > c.threshold)) return false;
        break;
      case TransitionCondition::Test::Less:
        if (!(v < c.threshold)) return false;
        break;
    }
  }
  return true;
}

void AnimationController::takeTransition(size_t i) {
  const LayerRun& run = layers_[i];
  const AnimationLayer& layer = machineFor_->layers[i];
  // The first transition that holds wins, with the any-state ones ahead of the state's own. An
  // any-state transition to the current state is skipped, or it would restart that state for as
  // long as its conditions held; a state's own transition may lead back to itself.
  const AnimationTransition* taken = nullptr;
  for (const auto& t : layer.anyState)
    if (!taken && t.to != run.current.state && holds(t, run, layer)) taken = &t;
  for (const auto& t : layer.states[static_cast<size_t>(run.current.state)].transitions)
    if (!taken && holds(t, run, layer)) taken = &t;
  if (!taken) return;
  const float fade =
      taken->fadeInSeconds ? taken->fade : taken->fade * layer.states[static_cast<size_t>(taken->to)].duration();
  switchTo(i, taken->to, fade, taken->start);
}

// Reads what the target holds now, including changes made by other code, and falls back to the
// resting value when the target is gone.
AnimationController::Sample AnimationController::shown(const Channel& ch) const {
  Sample out = ch.rest;
  if (ch.kind == ChannelKind::Number) {
    if (Component* c = ch.component.get()) out.f = ch.field ? ch.field->number(*c) : (c->enabled() ? 1.0f : 0.0f);
    return out;
  }
  if (Object* o = ch.object.get()) {
    const Transform& t = o->transform();
    if (ch.kind == ChannelKind::Position) out.v = t.localPosition();
    if (ch.kind == ChannelKind::Scale) out.v = t.localScale();
    if (ch.kind == ChannelKind::Rotation) out.q = t.localRotation();
  }
  return out;
}

// Everything about the old state is captured before current is replaced, and the behaviours are
// called last, when the layer already stands in its new state.
void AnimationController::switchTo(size_t i, int state, float fadeSeconds, float startTime) {
  LayerRun& run = layers_[i];
  if (fadeSeconds > 0) {
    // Taken for all channels, because the old state may not animate something the new one does;
    // layerPose then fades from the value on show and not from the resting one.
    run.shownAtFade.clear();
    for (const Channel& ch : channels_) run.shownAtFade.push_back(shown(ch));
    if (run.fading) {
      // A fade interrupted by another has two sources, so its present mix is frozen into one pose.
      // It is built in a separate vector because layerPose clears its output first and may still
      // need run.snapshot as input.
      std::vector<Sample> shown;
      layerPose(i, shown);
      run.snapshot = std::move(shown);
      run.fromSnapshot = true;
    } else {
      run.source = run.current;
      run.fromSnapshot = false;
    }
    run.fading = true;
    run.fadeElapsed = 0;
    run.fadeLength = fadeSeconds;
    run.fadeStartedThisPass = true;
  } else {
    run.fading = false;
    run.snapshot.clear();
  }
  const int old = run.current.state;
  // Equal times mean that no root motion comes from the jump to the start time.
  run.current = Playback{state, startTime, startTime};
  run.fresh = true;
  callBehaviours(i, old, false);
  // The exit call may have ended the run, in which case the new state is not entered.
  if (running()) callBehaviours(i, state, true);
}

// ---- poses ------------------------------------------------------------------------------------

void AnimationController::samplePlayback(const AnimationState& s, double time, std::vector<Sample>& out) const {
  // `out` must have one slot per channel. Slots the clip does not animate stay as they are, and a
  // state without a clip changes nothing.
  if (!s.clip) return;
  auto it = bindings_.find(s.clip.get());
  if (it == bindings_.end()) return;
  const AnimationClip& clip = *s.clip;
  // The state's loop setting decides here, not the clip's.
  const float t = clip.timeAt(time, s.loop);
  for (size_t c = 0; c < clip.curves.size(); ++c) {
    const int ch = it->second[c];
    if (ch < 0) continue;
    Sample& o = out[static_cast<size_t>(ch)];
    o.set = true;
    switch (channels_[static_cast<size_t>(ch)].kind) {
      case ChannelKind::Position:
      case ChannelKind::Scale:
        o.v = clip.curves[c].vectorAt(t);
        break;
      case ChannelKind::Rotation:
        o.q = clip.curves[c].rotationAt(t);
        break;
      case ChannelKind::Number:
        o.f = clip.curves[c].numberAt(t);
        break;
    }
  }
}

void AnimationController::layerPose(size_t i, std::vector<Sample>& out) const {
  const LayerRun& run = layers_[i];
  const AnimationLayer& layer = machineFor_->layers[i];
  out.assign(channels_.size(), Sample{});
  samplePlayback(layer.states[static_cast<size_t>(run.current.state)], run.current.time, out);
  if (!run.fading) return;
  if (run.fromSnapshot) {
    // scratch_ is a buffer reused between calls to spare an allocation; its contents mean nothing
    // once this method returns.
    scratch_ = run.snapshot;
  } else {
    scratch_.assign(channels_.size(), Sample{});
    samplePlayback(layer.states[static_cast<size_t>(run.source.state)], run.source.time, scratch_);
  }
  // The new state's share of the mix, held at 1 once the fade has run its length.
  const float w = run.fadeLength > 0 ? clamp01(static_cast<float>(run.fadeElapsed / run.fadeLength)) : 1.0f;
  for (size_t c = 0; c < out.size(); ++c) {
    const Sample& a = scratch_[c];
    const Sample& b = out[c];
    // With neither side set the slot stays unset, so the layers below show through.
    if (!a.set && !b.set) continue;
    const Sample& rest = channels_[c].rest;
    // A value only the new state animates starts from what was on show; one only the old state
    // animates ends at rest. With a light at 3 and a resting value of 1, an old-only channel
    // stands at 2 halfway, and a new-only channel heading for 5 stands at 4.
    const Sample& from = c < run.shownAtFade.size() ? run.shownAtFade[c] : rest;
    out[c] = mix(a.set ? a : from, b.set ? b : rest, w, channels_[c].kind);
  }
}

void AnimationController::writePose() {
  pose_.assign(channels_.size(), Sample{});
  // Layers are laid over each other from the base upwards, so a later layer covers the earlier
  // ones as far as its weight goes.
  for (size_t i = 0; i < layers_.size(); ++i) {
    const float w = i == 0 ? 1.0f : weights_[i];
    if (w <= 0) continue;
    layerPose(i, layerPose_);
    for (size_t c = 0; c < channels_.size(); ++c) {
      if (!layerPose_[c].set) continue;
      if (w >= 1) pose_[c] = layerPose_[c];
      else pose_[c] = mix(pose_[c].set ? pose_[c] : channels_[c].rest, layerPose_[c], w, channels_[c].kind);
    }
  }
  for (size_t c = 0; c < channels_.size(); ++c) {
    const Sample& s = pose_[c];
    const Channel& ch = channels_[c];
    // Channels that no layer set are not written at all and keep whatever the scene holds.
    if (!s.set) continue;
    if (ch.kind == ChannelKind::Number) {
      Component* comp = ch.component.get();
      // The target may have gone since the clip was bound; its channel stays in place, because the
      // bindings refer to channels by index.
      if (!comp) continue;
      if (ch.field) ch.field->setNumber(*comp, s.f);
      else comp->setEnabled(s.f > 0.5f);
      continue;
    }
    Object* o = ch.object.get();
    if (!o) continue;
    Transform& t = o->transform();
    // Unchanged values are not written, so that nothing takes a still pose for a move.
    if (ch.kind == ChannelKind::Position && !(t.localPosition() == s.v)) t.setLocalPosition(s.v);
    if (ch.kind == ChannelKind::Scale && !(t.localScale() == s.v)) t.setLocalScale(s.v);
    if (ch.kind == ChannelKind::Rotation && !(t.localRotation() == s.q)) t.setLocalRotation(s.q);
  }
}

// ---- root motion ------------------------------------------------------------------------------

AnimationController::Motion AnimationController::motionOf(const Playback& p, const AnimationLayer& layer) const {
  Motion m;
  const AnimationState& s = layer.states[static_cast<size_t>(p.state)];
  const AnimationClip* clip = s.clip.get();
  // Without root curves or a change in time the result is the default Motion, which
  // applyRootMotionStep takes as no movement.
  if (!clip || (clip->rootPositionCurve < 0 && clip->rootRotationCurve < 0) || p.time == p.prevTime) return m;
  auto position = [&](float t) {
    // A missing curve counts as a fixed position or no turn, so a clip may carry just one of the
    // two.
    return clip->rootPositionCurve >= 0 ? clip->curves[static_cast<size_t>(clip->rootPositionCurve)].vectorAt(t)
                                        : Vec3{};
  };
  auto rotation = [&](float t) {
    return clip->rootRotationCurve >= 0 ? clip->curves[static_cast<size_t>(clip->rootRotationCurve)].rotationAt(t)
                                        : Quat{};
  };
  // Each piece of clip time moves the root by its change, measured in the root's own axes where
  // the piece begins, so that a walk keeps going forward whichever way the object faces.
  Quat turned;
  auto piece = [&](float from, float to) {
    const Quat q0 = rotation(from);
    // The inverse of q0 brings the shift into the root's own axes at the start of the piece;
    // `turned` then adds the turn made by the pieces before it. The position is updated first
    // because it needs the turn as it was before this piece.
    m.position += turned * (q0.inverse() * (position(to) - position(from)));
    turned = (turned * (q0.inverse() * rotation(to))).normalized();
  };
  if (!s.loop) {
    // timeAt holds both ends within the clip, so the motion stops when the clip has ended.
    piece(clip->timeAt(p.prevTime, false), clip->timeAt(p.time, false));
  } else if (clip->length > 0) {
    const float len = clip->length;
    // A step across the loop's seam is cut into pieces, or the root would jump back. From 0.75 to
    // 2.25 on a 4 s clip, ta is 3, tb is 1 and one full round lies between: 3 to 4, 0 to 4, 0 to
    // 1, which is 6 s in all.
    const double fa = std::floor(p.prevTime), fb = std::floor(p.time);
    const float ta = clip->timeAt(p.prevTime, true), tb = clip->timeAt(p.time, true);
    // A frame longer than many rounds of the clip moves it by at most a few of them.
    const double rounds = std::min(std::fabs(fb - fa) - 1, 16.0);
    if (fa == fb) {
      piece(ta, tb);
    } else if (p.time > p.prevTime) {
      piece(ta, len);
      for (int k = 0; k < rounds; ++k) piece(0, len);
      piece(0, tb);
    } else {
      // Playing backwards crosses the seam the other way: down to 0, then on from the clip's end.
      piece(ta, 0);
      for (int k = 0; k < rounds; ++k) piece(len, 0);
      piece(len, tb);
    }
  }
  m.rotation = turned;
  return m;
}

void AnimationController::applyRootMotionStep() {
  if (layers_.empty()) return;
  // The base layer alone moves the object; root curves on other layers have no effect.
  const LayerRun& run = layers_[0];
  const AnimationLayer& layer = machineFor_->layers[0];
  Motion m = motionOf(run.current, layer);
  if (run.fading) {
    // During a fade both states' motions are mixed by the same weight as the pose. A frozen
    // snapshot does not move, so the motion then grows from nothing.
    const Motion from = run.fromSnapshot ? Motion{} : motionOf(run.source, layer);
    const float w = run.fadeLength > 0 ? clamp01(static_cast<float>(run.fadeElapsed / run.fadeLength)) : 1.0f;
    m.position = from.position + (m.position - from.position) * w;
    m.rotation = slerp(from.rotation, m.rotation, w).normalized();
  }
  if (!applyRootMotion) return;
  if (m.position == Vec3{} && m.rotation == Quat{}) return;
  Transform& t = transform();
  // Read once, before anything is written. The motion is in the object's own axes, so `facing`
  // turns it into the parent's, and the new turn is applied on the right to keep it in the
  // object's axes.
  const Quat facing = t.localRotation();
  t.setLocalPosition(t.localPosition() + facing * m.position);
  t.setLocalRotation(facing * m.rotation);
}

}  // namespace engine

#pragma once
// The animation controller: a component that plays a controller file's states on its object and
// the objects below it, with bool and float parameters, transitions, cross-fades, state
// behaviours and root motion.
//
// Scene fields: "controller" (a controller file under assets/anim, see
// animation_controller_data.h) and "applyRootMotion" (default false). Scripts read "state" and
// "normalizedTime" (the base layer's current state and its normalised time), "inTransition" and
// "parameters" ("BackToBike=true, Speed=2.5").
//
// How it plays:
//  - Each frame, in the engine's animation pass (after the components' frame step and the timed
//    sequences, before afterFrame), an enabled controller applies the last crossFade or play
//    asked for on each layer since its previous pass, advances its states by the frame's game
//    time, takes a transition whose conditions hold, and writes its pose: the properties its
//    clips animate, nothing else. Disabled, it neither advances nor writes, and the objects keep
//    their last pose; enabled again, it goes on from the state and time where it stopped.
//  - crossFade and play take effect in the next pass, and the last request of a frame wins, so
//    a component that asks for one state and then another in one frame gets only the second.
//  - A state that starts (or is moved to a time) in a pass shows exactly that time's pose in
//    that pass; it advances from the next pass on.
//  - A cross-fade blends, over its length, from the pose being shown when it began to the new
//    state: positions, scales and numbers linearly, rotations by spherical interpolation. A
//    property that only one side animates blends with the value it had when the controller first
//    ran. Interrupting a cross-fade starts the new one from the blended pose of that moment. After
//    a cut, what only the old state animated stays as it was last written.
//  - Transitions are looked at only while a layer is not cross-fading: first the layer's
//    any-state transitions (never to the state already playing), then the current state's, in
//    file order; the first that holds is taken.
//  - Entering and leaving: when a state takes a layer's place (at the start of a cross-fade, or
//    at once for a cut), the behaviours of the state it replaces get onStateExit, then those of
//    the new state get onStateEnter. So a behaviour that holds a setting while its state is
//    current sees its exit before the next state's enter, even when both states carry it. A
//    layer's default state is entered in the controller's first pass.
//  - Root motion: the root curves of a root-motion clip (animation_clip.h) move the object by
//    their change since the previous pass, turned into the object's own axes, only while
//    applyRootMotion is set; otherwise the object stays where it is. Only the base layer moves
//    the root; a cross-fade blends the two sides' motion.
//  - Objects and components are looked up by path when the controller first runs; one missing
//    then is an error line, and its curves are skipped.

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/anim/animation_controller_data.h"
#include "engine/anim/animation_library.h"
#include "engine/anim/state_behaviour.h"
#include "engine/core/engine.h"

namespace engine {

class AnimationController : public Component {
 public:
  std::shared_ptr<const AnimationControllerData> controller;
  bool applyRootMotion = false;

  static void describe(TypeBuilder<AnimationController>& t);

  AnimationController();
  ~AnimationController() override;

  // Parameters. An unknown name, or a parameter of the other type, gives an error line (once
  // per name) and changes nothing; reading one gives false or 0. They work before the
  // controller first runs and while it is disabled.
  void setBool(const std::string& name, bool value);
  bool getBool(const std::string& name) const;
  void setFloat(const std::string& name, float value);
  float getFloat(const std::string& name) const;

  // Cross-fades to `state` over `normalizedFade` times that state's duration (its clip's length
  // at its speed). `layer` -1 is the first layer that has the state. Without `normalizedStart`
  // the state starts at 0, or, if it is the state already playing (or being faded to), goes on
  // playing as it was. With `normalizedStart` it starts at that normalised time, or, if it is the
  // state already playing, moves to that time at once and shows its pose there; a time past 1
  // of a state that does not loop shows its last key. An unknown state or layer gives an error
  // line (once per name) and changes nothing.
  void crossFade(const std::string& state, float normalizedFade, int layer = -1,
                 std::optional<float> normalizedStart = std::nullopt);
  // A cut to `state`: as crossFade with no fade; a fade in progress ends.
  void play(const std::string& state, int layer = -1, std::optional<float> normalizedTime = std::nullopt);

  // The layer's current state (during a cross-fade the one faded to; before the first pass the
  // default state) and its normalised time. "" and 0 without a controller or for no such layer.
  std::string currentState(int layer = 0) const;
  float normalizedTime(int layer = 0) const;
  bool inTransition(int layer = 0) const;
  int layerCount() const;
  float layerWeight(int layer) const;
  // A layer's weight, 0 … 1, from now on (the base layer's is always 1).
  void setLayerWeight(int layer, float weight);
  // "NAME=VALUE" for every parameter, in the file's order, joined by ", ".
  std::string parametersText() const;

  void onEnable() override;
  void onDisable() override;

  // The engine's animation pass.
  void animateInternal();

  // What the controller writes; public so that the pose helpers can use it.
  enum class ChannelKind { Position, Rotation, Scale, Number };
  struct Sample {
    Vec3 v;
    Quat q;
    float f = 0;
    bool set = false;
  };

 private:
  struct Channel {
    ChannelKind kind = ChannelKind::Position;
    Ref<Object> object;
    Ref<Component> component;
    const FieldInfo* field = nullptr;  // a Number channel without one switches the component
    Sample rest;
  };
  struct Playback {
    int state = -1;
    double time = 0;      // normalised
    double prevTime = 0;  // at the previous pass, for root motion
  };
  struct Request {
    int state = -1;
    float fade = 0;
    bool cut = false;
    std::optional<float> start;
  };
  struct LayerRun {
    Playback current;
    bool fresh = false;  // started or moved in this pass: shows its time, does not advance
    bool fading = false;
    bool fromSnapshot = false;
    Playback source;
    std::vector<Sample> snapshot;
    // What each channel showed when the fade began: what a channel that the old state leaves alone
    // fades from, so that a move out of a state without a clip starts where the object is.
    std::vector<Sample> shownAtFade;
    double fadeElapsed = 0;  // summed in double so that 60 frames of 1/60 s make a whole second
    double fadeLength = 0;
    bool fadeStartedThisPass = false;
    std::vector<std::vector<std::unique_ptr<StateBehaviour>>> behaviours;  // per state
  };
  struct Motion {
    Vec3 position;
    Quat rotation;
  };

  Sample shown(const Channel& ch) const;
  bool ensureData();
  int parameterIndex(const std::string& name, ParameterType type, const char* use) const;
  bool resolveRequest(const std::string& state, int& layer, int& index);
  void start();
  void stop();
  void bindClip(const AnimationClip& clip);
  void makeBehaviours(LayerRun& run, const AnimationLayer& layer);
  void stepLayer(size_t layer, float dt);
  void applyRequest(size_t layer);
  void takeTransition(size_t layer);
  bool holds(const AnimationTransition& t, const LayerRun& run, const AnimationLayer& layer) const;
  void switchTo(size_t layer, int state, float fadeSeconds, float startTime);
  void callBehaviours(size_t layer, int state, bool enter);
  void samplePlayback(const AnimationState& s, double time, std::vector<Sample>& out) const;
  void layerPose(size_t layer, std::vector<Sample>& out) const;
  Motion motionOf(const Playback& p, const AnimationLayer& layer) const;
  void writePose();
  void applyRootMotionStep();
  bool running() const;
  void warnOnce(const std::string& key, const std::string& text) const;

  // Parameter values, layer weights and requests for `dataFor_`.
  const AnimationControllerData* dataFor_ = nullptr;
  std::vector<float> params_;
  std::vector<float> weights_;
  std::vector<std::optional<Request>> requests_;
  // The state machine for `machineFor_`, made in the first pass.
  std::shared_ptr<const AnimationControllerData> machineFor_;
  std::vector<LayerRun> layers_;
  std::vector<Channel> channels_;
  std::unordered_map<const AnimationClip*, std::vector<int>> bindings_;  // a channel per curve, -1: none
  std::vector<Sample> pose_, layerPose_;
  mutable std::vector<Sample> scratch_;
  mutable std::set<std::string> warned_;
};

}  // namespace engine

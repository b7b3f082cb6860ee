/*
 * Runs a line-based script against a live engine: it plays input, presses buttons, changes state
 * and checks what came of it. loadText() splits the text into words up front; next() then runs
 * lines until one asks for frames, one fails or the script ends. The owner then runs
 * framesWanted() frames, calling afterFrame() after each, and comes back to next(), so commands
 * between two waits act in the same gap between frames. A failing line leaves its reason in an
 * error string, and commands and checks not known here go to the registered extensions.
 */
#include "app/script_driver.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <ostream>
#include <regex>
#include <sstream>
#include <string_view>

#include "engine/core/engine.h"
#include "engine/core/progress_store.h"
#include "engine/core/text.h"
#include "engine/device/device.h"
#include "engine/physics/rigid_body.h"
#include "engine/physics/wheel_collider.h"
#include "engine/ui/widgets.h"

namespace app {

namespace {

// Puts one blank between words, however many the script had, so a value with a run of blanks must
// be quoted.
std::string join(const std::vector<std::string>& w, size_t from) {
  std::string out;
  for (size_t i = from; i < w.size(); ++i) out += (i > from ? " " : "") + w[i];
  return out;
}

// The most game time one wait or frames command may ask for: a day. More is taken for a slip
// (a missing decimal point, a unit mix-up) rather than a plan.
constexpr double kMaxWaitSeconds = 86400;

// A plain decimal number, the whole word, finite: no hex, no "nan", no trailing text.
bool parseNumber(const std::string& s, double& v) {
  // from_chars also takes an exponent, so "1e3" is 1000, but no leading plus sign; "5s" fails
  // because reading stops before the end.
  const char* end = s.data() + s.size();
  const auto r = std::from_chars(s.data(), end, v);
  return !s.empty() && r.ec == std::errc() && r.ptr == end && std::isfinite(v);
}

// Judges the value, not the spelling: "3.0" and "3e1" are whole, "3.5" is not.
bool parseWhole(const std::string& s, double& v) { return parseNumber(s, v) && v == std::floor(v); }

// The keys whose names hold a blank; every other key name is one word.
constexpr std::array<std::string_view, 8> kTwoWordKeys = {"page up",   "page down",  "left shift", "right shift",
                                                          "left ctrl", "right ctrl", "left alt",   "right alt"};

enum class Op { Eq, Ne, Lt, Le, Gt, Ge };

std::optional<Op> parseOp(const std::string& s) {
  if (s == "=") return Op::Eq;
  if (s == "!=") return Op::Ne;
  if (s == "<") return Op::Lt;
  if (s == "<=") return Op::Le;
  if (s == ">") return Op::Gt;
  if (s == ">=") return Op::Ge;
  return std::nullopt;
}

// Equality within `tolerance`; the orderings compare exactly.
bool compare(double got, Op op, double want, double tolerance) {
  // A stored float 0.1 widens to about 0.1000000015. Against 0.1 with a tolerance of 1e-4 it
  // passes "=", yet fails "<=", which has no slack.
  switch (op) {
    case Op::Eq:
      return std::fabs(got - want) <= tolerance;
    case Op::Ne:
      return std::fabs(got - want) > tolerance;
    case Op::Lt:
      return got < want;
    case Op::Le:
      return got <= want;
    case Op::Gt:
      return got > want;
    case Op::Ge:
      return got >= want;
  }
  return false;
}

// `expect WHAT TARGET [OP] VALUE`: the comparison and the value's word, or false (with the usage
// in `error`) when the line has another shape.
bool comparison(const std::vector<std::string>& w, const std::string& usage, Op& op, std::string& value,
                std::string& error) {
  // Without an operator equality is meant: "expect store Keys 5" has four words and compares with
  // 5, "expect store Keys >= 5" has five. In "expect store Keys >=" the sign becomes the value,
  // and the caller then refuses it as no number.
  if (w.size() == 4) {
    op = Op::Eq;
    value = w[3];
    return true;
  }
  if (w.size() == 5) {
    if (auto o = parseOp(w[3])) {
      op = *o;
      value = w[4];
      return true;
    }
    error = "\"" + w[3] + "\" is no comparison (= != < <= > >=)";
    return false;
  }
  error = "usage: " + usage;
  return false;
}

bool parseBool(const std::string& s, bool& v) {
  if (s == "true") v = true;
  else if (s == "false") v = false;
  else return false;
  return true;
}

std::string storeText(const engine::ProgressStore::Entry& e) {
  return e.type == engine::ProgressStore::Entry::Type::Int ? std::to_string(e.intValue)
                                                           : engine::formatGeneral(e.floatValue);
}

}  // namespace

// Adds words to the line as it scans; a quotation mark opens a quoted word only where a word
// starts. So say"hi" stays one word with its marks, while "a"b gives two, a and b. An empty pair
// of marks gives an empty word, which counts.
bool splitScriptLine(const std::string& text, ScriptDriver::Line& line, std::string& error) {
  line.words.clear();
  size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    // The carriage return counts as a blank because getline leaves it at the end of lines that
    // close with CR LF.
    if (c == ' ' || c == '\t' || c == '\r') {
      ++i;
      continue;
    }
    // Reached only between words, so in a#b the sign is part of the word.
    if (c == '#') break;
    if (c == '"') {
      std::string word;
      ++i;
      bool closed = false;
      while (i < text.size()) {
        // A backslash takes the next character as it stands: \" gives a quotation mark and \n the
        // letter n, not a line break. At the end of the line it is an ordinary character.
        if (text[i] == '\\' && i + 1 < text.size()) {
          word += text[i + 1];
          i += 2;
        } else if (text[i] == '"') {
          closed = true;
          ++i;
          break;
        } else {
          word += text[i++];
        }
      }
      if (!closed) {
        error = "unclosed quotation mark";
        return false;
      }
      line.words.push_back(word);
      continue;
    }
    std::string word;
    while (i < text.size() && text[i] != ' ' && text[i] != '\t' && text[i] != '\r') word += text[i++];
    line.words.push_back(word);
  }
  return true;
}

ScriptDriver::ScriptDriver(engine::Engine& engine, std::ostream& out) : engine_(engine), out_(out) {}

bool ScriptDriver::loadFile(const std::string& path, std::string& error) {
  const std::optional<std::string> text = engine::readFile(path);
  if (!text) {
    error = "cannot read script " + path;
    return false;
  }
  return loadText(*text, path, error);
}

// Splits the whole text before anything runs, so an unclosed quotation mark on the last line is
// reported at once; an unknown command shows only when its line is reached. After a failure lines_
// holds just the lines before the bad one, so next() must not be called.
bool ScriptDriver::loadText(const std::string& text, const std::string& name, std::string& error) {
  name_ = name;
  lines_.clear();
  std::istringstream in(text);
  std::string raw;
  int number = 0;
  while (std::getline(in, raw)) {
    ++number;
    Line line;
    line.number = number;
    line.raw = raw;
    std::string why;
    if (!splitScriptLine(raw, line, why)) {
      error = name + ":" + std::to_string(number) + ": " + why;
      return false;
    }
    // Blank and comment lines are dropped but still counted, so messages give the line in the
    // file. run() relies on this: it reads the first word without a check.
    if (!line.words.empty()) lines_.push_back(std::move(line));
  }
  pc_ = 0;
  return true;
}

// Runs what was put off until a frame had passed, such as the release of a tapped key. The list is
// taken away first, so a callback that adds another puts it in line for the next frame rather than
// into the list being walked.
void ScriptDriver::afterFrame() {
  auto pending = std::move(afterNextFrame_);
  afterNextFrame_.clear();
  for (auto& f : pending) f();
}

// Resets the frame count, then keeps going until a line sets it. The position moves on before the
// line runs, so a call after a failure would go on with the following line.
ScriptDriver::Status ScriptDriver::next() {
  framesWanted_ = 0;
  while (pc_ < lines_.size()) {
    const Line& line = lines_[pc_++];
    std::string error;
    if (!run(line, error)) {
      failure_ = name_ + ":" + std::to_string(line.number) + ": " + line.raw + "\n  " + error;
      return Status::Failed;
    }
    if (framesWanted_ > 0) return Status::NeedFrames;
  }
  return Status::Finished;
}

engine::Object* ScriptDriver::objectAt(const std::string& path) const {
  for (engine::Scene* s : engine_.loadedScenes())
    if (engine::Object* o = s->find(path)) return o;
  return nullptr;
}

engine::Component* ScriptDriver::componentFor(const std::string& target, const engine::FieldInfo** field,
                                              std::string& error) const {
  // Cutting at the last dot lets the path hold dots, but not the field name.
  // "BikeController@City/Bike.bikeSpeed" gives "BikeController@City/Bike" and the field bikeSpeed;
  // the @ then parts the type from the path.
  const size_t dot = target.rfind('.');
  if (dot == std::string::npos) {
    error = "expected COMPONENT.FIELD or COMPONENT@PATH.FIELD, got \"" + target + "\"";
    return nullptr;
  }
  std::string typePart = target.substr(0, dot);
  const std::string fieldName = target.substr(dot + 1);
  std::string path;
  if (auto at = typePart.find('@'); at != std::string::npos) {
    path = typePart.substr(at + 1);
    typePart = typePart.substr(0, at);
  }
  const engine::TypeInfo* type = engine_.types().find(typePart);
  if (!type) {
    error = "no component type \"" + typePart + "\"";
    return nullptr;
  }
  engine::Component* c = nullptr;
  // With a path the component is taken from that object, and no test is made here that it is
  // active. Without one, or with nothing after the @, the engine's first active component of the
  // type is used, so a script should name the path where several exist.
  if (!path.empty()) {
    engine::Object* o = objectAt(path);
    if (!o) {
      error = "no object at " + path;
      return nullptr;
    }
    c = o->findComponent(typePart);
    if (!c) {
      error = "object " + path + " has no " + typePart;
      return nullptr;
    }
  } else {
    c = engine_.firstActiveComponent(*type);
    if (!c) {
      error = "no active " + typePart + " in the loaded scenes";
      return nullptr;
    }
  }
  const engine::FieldInfo* f = type->field(fieldName);
  if (!f) {
    error = typePart + " has no field \"" + fieldName + "\"";
    return nullptr;
  }
  if (field) *field = f;
  return c;
}

// Tries three readings in a fixed order: a tag, an object path, then a component's reference
// field. A path that exists wins over a field of the same spelling, and a word without a dot can't
// be a field. On null the error is set, and a reference that points at nothing counts as an error
// too.
engine::Object* ScriptDriver::objectFor(const std::string& word, std::string& error) const {
  if (word.rfind("tag:", 0) == 0) {
    const std::string tag = word.substr(4);
    engine::Object* o = tag.empty() ? nullptr : engine_.findWithTag(tag);
    if (!o) error = "no active object is tagged \"" + tag + "\"";
    return o;
  }
  if (engine::Object* o = objectAt(word)) return o;
  if (word.find('.') == std::string::npos) {
    error = "no object at " + word;
    return nullptr;
  }
  const engine::FieldInfo* f = nullptr;
  engine::Component* c = componentFor(word, &f, error);
  if (!c) return nullptr;
  engine::Object* target = f->target(*c);
  if (!target) error = word + " points at nothing";
  return target;
}

// Matches the first word against the built-in commands and returns at the first that fits. A true
// result means the line is done, whether or not it asked for frames. The error must come in empty,
// because checks further down judge their outcome by that.
bool ScriptDriver::run(const Line& line, std::string& error) {
  const auto& w = line.words;
  const std::string& cmd = w[0];
  // Checks the number of words; a line with more or fewer is a slip, never silently cut short.
  auto words = [&](size_t least, size_t most, const char* usage) {
    if (w.size() < least || w.size() > most) {
      error = std::string("usage: ") + usage;
      return false;
    }
    return true;
  };
  engine::Input& input = engine_.input();
  // At 1/60 s a frame the limit is 5184000, which fits an int.
  const int maxFrames = static_cast<int>(std::lround(kMaxWaitSeconds / frameTime_));

  if (cmd == "if") {
    if (w.size() < 4 || w[1] != "active") {
      error = "usage: if active PATH COMMAND ...";
      return false;
    }
    bool active = false;
    // The outcomes differ: an object that is found decides by its state, a tag that no active
    // object has counts as not active, and a path that finds nothing fails the script, since a
    // misspelt path would otherwise skip its command unseen.
    if (engine::Object* o = objectFor(w[2], error)) active = o->activeInHierarchy();
    else if (w[2].rfind("tag:", 0) == 0) error.clear();  // no active object has the tag
    else return false;
    if (!active) return true;
    // The copy keeps the number and the raw text, so a failure shows the whole line. Four words at
    // least leave the inner command with one or more; that command may be another "if".
    Line rest = line;
    rest.words.assign(w.begin() + 3, w.end());
    return run(rest, error);
  }
  if (cmd == "wait") {
    double s = 0;
    if (!words(2, 2, "wait SECONDS")) return false;
    if (!parseNumber(w[1], s) || s < 0) {
      error = "\"" + w[1] + "\" is no number of seconds";
      return false;
    }
    if (s > kMaxWaitSeconds) {
      error = "at most " + engine::formatGeneral(static_cast<float>(kMaxWaitSeconds)) +
              " seconds (a day of game time) in one wait";
      return false;
    }
    // Rounds to the nearest frame but never below one: at 1/60 s, 4.2 seconds give 252 frames,
    // 0.02 give 1, and "wait 0" still lets one frame pass.
    framesWanted_ = std::max(1, static_cast<int>(std::lround(s / frameTime_)));
    return true;
  }
  if (cmd == "frames") {
    double n = 0;
    if (!words(2, 2, "frames N")) return false;
    if (!parseWhole(w[1], n) || n < 1) {
      error = "\"" + w[1] + "\" is no whole number of at least 1";
      return false;
    }
    if (n > maxFrames) {
      error = "at most " + std::to_string(maxFrames) + " frames (a day of game time) in one command";
      return false;
    }
    framesWanted_ = static_cast<int>(n);
    return true;
  }
  if (cmd == "key" || cmd == "vbutton") {
    const bool key = cmd == "key";
    if (!words(3, key ? 4 : 3, key ? "key down|up|tap NAME" : "vbutton down|up|tap NAME")) return false;
    const std::string name = join(w, 2);
    // Four words mean a name in two parts, so "key tap page up" joins to "page up" and must be in
    // the list. A single or quoted word is passed on without this test.
    if (w.size() == 4 && std::find(kTwoWordKeys.begin(), kTwoWordKeys.end(), name) == kTwoWordKeys.end()) {
      error = "no key is called \"" + name + "\"";
      return false;
    }
    // Holds the name by value, because a copy of this function waits in afterNextFrame_ after
    // run() has returned; the input object belongs to the engine and may be held by reference.
    auto send = [&input, key, name](bool down) {
      if (key) input.queueKey(name, down);
      else input.queueButton(name, down);
    };
    if (w[1] == "down") send(true);
    else if (w[1] == "up") send(false);
    else if (w[1] == "tap") {
      // Both events queued at once would fall into the same frame; putting the release off keeps
      // the key down for a whole one.
      send(true);
      afterNextFrame_.push_back([send] { send(false); });
    } else {
      error = "expected down, up or tap";
      return false;
    }
    return true;
  }
  if (cmd == "pointer") {
    double x = 0, y = 0;
    if (!words(4, 4, "pointer down|move|up X Y")) return false;
    if (!parseNumber(w[2], x) || !parseNumber(w[3], y)) {
      error = "usage: pointer down|move|up X Y";
      return false;
    }
    const engine::Vec2 p{static_cast<float>(x), static_cast<float>(y)};
    if (w[1] == "down") input.queuePointerButton(0, true, p);
    else if (w[1] == "up") input.queuePointerButton(0, false, p);
    else if (w[1] == "move") input.queuePointerMove(p);
    else {
      error = "expected down, move or up";
      return false;
    }
    return true;
  }
  if (cmd == "click") {
    // An object's name may hold blanks, so the path is the rest of the line.
    if (!words(2, SIZE_MAX, "click PATH")) return false;
    engine::Object* o = objectAt(join(w, 1));
    auto* b = o ? o->getComponent<engine::Button>() : nullptr;
    if (!b) {
      error = "no button at " + join(w, 1);
      return false;
    }
    // click() below is called on the button itself, with no pointer involved, so the state a real
    // press would need is tested here. Whether something covers the button isn't looked at.
    if (!o->activeInHierarchy() || !b->enabled() || !b->interactable) {
      error = "the button at " + join(w, 1) + " is not active";
      return false;
    }
    b->click();
    return true;
  }
  if (cmd == "call") {
    // The argument is the rest of the line; it must equal a bound argument, so stray words fail.
    if (!words(2, SIZE_MAX, "call HANDLER [ARG]")) return false;
    const std::string handler = w[1];
    const bool hasArg = w.size() > 2;
    const std::string arg = hasArg ? join(w, 2) : "";
    std::vector<engine::Button*> matches;
    // Looks for active buttons that carry the wanted handler with the same argument. "call Pause
    // true" fits a binding of Pause to the Bool true, but not one without an argument.
    for (engine::Button* b : engine_.findAllComponents<engine::Button>()) {
      if (!b->isActiveAndEnabled() || !b->interactable) continue;
      for (const auto& binding : b->onClick) {
        if (binding.method != handler || binding.hasArg != hasArg) continue;
        bool same = !hasArg;
        if (hasArg) {
          switch (binding.arg.kind) {
            case engine::ArgKind::String:
              same = binding.arg.text == arg;
              break;
            case engine::ArgKind::Bool: {
              bool v = false;
              same = parseBool(arg, v) && v == binding.arg.boolean;
              break;
            }
            case engine::ArgKind::Int:
              // Compared as text, so for 7 neither "07" nor "7.0" fits.
              same = arg == std::to_string(binding.arg.integer);
              break;
            case engine::ArgKind::Float: {
              double v = 0;
              same = parseNumber(arg, v) && std::fabs(v - binding.arg.number) < 1e-6;
              break;
            }
            case engine::ArgKind::None:
              same = false;
              break;
          }
        }
        if (same) {
          matches.push_back(b);
          break;
        }
      }
    }
    // With several matches the pick would depend on the search order, so the script has to fail;
    // with none there is nothing to press.
    if (matches.size() != 1) {
      error = (matches.empty() ? "no active button" : std::to_string(matches.size()) + " active buttons") +
              std::string(" bound to ") + handler + (hasArg ? " with " + arg : "");
      return false;
    }
    matches[0]->click();
    return true;
  }
  if (cmd == "choose") {
    double idx = 0;
    if (!words(3, 3, "choose PATH INDEX|VALUE")) return false;
    if (!parseWhole(w[2], idx) || std::fabs(idx) > INT32_MAX) {
      error = "\"" + w[2] + "\" is no option index or slider value";
      return false;
    }
    engine::Object* target = objectAt(w[1]);
    if (!target && w[1].find('.') != std::string::npos) {
      // COMPONENT.FIELD: a drop-down or slider that a component's reference field points at.
      const engine::FieldInfo* f = nullptr;
      std::string why;
      if (engine::Component* c = componentFor(w[1], &f, why)) target = f->target(*c);
    }
    auto* d = target ? target->getComponent<engine::Dropdown>() : nullptr;
    auto* slider = target ? target->getComponent<engine::Slider>() : nullptr;
    if (!d && !slider) {
      error = "no drop-down or slider at " + w[1];
      return false;
    }
    if (slider && !d) {
      if (!slider->isActiveAndEnabled()) {
        error = "the slider at " + w[1] + " is not active";
        return false;
      }
      // The ends are sorted because a slider's minimum may be the larger number. A value between
      // two steps is refused instead of being shifted: in steps of 5 from 0, 5 passes and 7 fails.
      if (idx < std::min(slider->minValue, slider->maxValue) || idx > std::max(slider->minValue, slider->maxValue) ||
          slider->snapped(static_cast<int>(idx)) != static_cast<int>(idx)) {
        error = "the slider takes " + std::to_string(slider->minValue) + " to " + std::to_string(slider->maxValue) +
                " in steps of " + std::to_string(std::max(slider->step, 1));
        return false;
      }
      slider->setValue(static_cast<int>(idx));
      return true;
    }
    if (!d->isActiveAndEnabled()) {
      error = "the drop-down at " + w[1] + " is not active";
      return false;
    }
    // Options count from 0, so index 3 picks the fourth and needs at least four.
    if (idx < 0 || idx >= static_cast<double>(d->options.size())) {
      error = "the drop-down has " + std::to_string(d->options.size()) + " options";
      return false;
    }
    d->setValue(static_cast<int>(idx));
    return true;
  }
  if (cmd == "focus") {
    if (!words(2, 2, "focus lost|gained")) return false;
    if (w[1] == "lost") {
      // As the window does: whatever was held is let go.
      input.releaseAllInternal();
      input.queueFocus(false);
    } else if (w[1] == "gained") {
      input.queueFocus(true);
    } else {
      error = "expected lost or gained";
      return false;
    }
    return true;
  }
  if (cmd == "gamepad") {
    if (!words(2, 2, "gamepad connect|disconnect")) return false;
    if (w[1] == "connect") {
      input.queueGamepadConnected(true);
    } else if (w[1] == "disconnect") {
      input.queueGamepadConnected(false);
    } else {
      error = "expected connect or disconnect";
      return false;
    }
    return true;
  }
  if (cmd == "load") {
    if (!words(2, 2, "load SCENE")) return false;
    engine_.loadScene(w[1]);
    return true;
  }
  if (cmd == "date") {
    if (!words(2, 2, "date YYYY-MM-DD")) return false;
    auto d = engine::parseIsoDate(w[1]);
    if (!d) {
      error = "\"" + w[1] + "\" is no calendar date (YYYY-MM-DD)";
      return false;
    }
    engine_.device().setDate(*d);
    return true;
  }
  if (cmd == "store") {
    double v = 0;
    if (!words(4, 4, "store KEY int|float VALUE")) return false;
    if (!parseNumber(w[3], v)) {
      error = "\"" + w[3] + "\" is no number";
      return false;
    }
    if (w[2] == "int") {
      // Whole and within range before the cast, so 3.0 is stored as 3, while 2147483648 is refused
      // instead of overflowing.
      if (v != std::floor(v) || v < INT32_MIN || v > INT32_MAX) {
        error = w[3] + " is not a 32-bit whole number";
        return false;
      }
      engine_.store().setInt(w[1], static_cast<int>(v));
    } else if (w[2] == "float") {
      if (std::fabs(v) > std::numeric_limits<float>::max()) {
        error = w[3] + " is too large for a float";
        return false;
      }
      engine_.store().setFloat(w[1], static_cast<float>(v));
    } else {
      error = "expected int or float";
      return false;
    }
    return true;
  }
  if (cmd == "set") {
    // A text value may hold blanks, so the value is the rest of the line.
    if (!words(3, SIZE_MAX, "set COMPONENT.FIELD VALUE")) return false;
    const engine::FieldInfo* f = nullptr;
    engine::Component* c = componentFor(w[1], &f, error);
    if (!c) return false;
    const std::string value = join(w, 2);
    double number = 0;
    // Tested here so that nan, inf and trailing text are refused for a float field whatever
    // parse() would accept; for other kinds a bad value shows as an exception from parse().
    if (f->kind == "float" && !parseNumber(value, number)) {
      error = "\"" + value + "\" is no finite number";
      return false;
    }
    try {
      f->parse(*c, value);
    } catch (const std::exception& e) {
      error = e.what();
      return false;
    }
    return true;
  }
  if (cmd == "place") {
    if ((w.size() != 4 && w.size() != 7) || w[2] != "at") {
      error = "usage: place OBJECT at OBJECT [DX DY DZ]";
      return false;
    }
    engine::Vec3 offset;
    if (w.size() == 7) {
      double d[3] = {};
      for (int i = 0; i < 3; ++i)
        if (!parseNumber(w[4 + i], d[i])) {
          error = "\"" + w[4 + i] + "\" is no number";
          return false;
        }
      offset = {static_cast<float>(d[0]), static_cast<float>(d[1]), static_cast<float>(d[2])};
    }
    engine::Object* o = objectFor(w[1], error);
    if (!o) return false;
    engine::Object* to = objectFor(w[3], error);
    if (!to) return false;
    // The offset is added along the fixed axes and isn't turned with the target: "0 2 0" adds 2 to
    // y whichever way it faces.
    const engine::Vec3 p = to->transform().position() + offset;
    if (auto* body = o->getComponent<engine::RigidBody>()) {
      // Put down at rest, so the body stays where it was placed rather than flying on.
      body->setPosition(p);
      body->setVelocity({});
      body->setAngularVelocity({});
      // Its wheels stop spinning too, or they would drive it off again.
      engine::forEachInTree(*o, [body](engine::Object& part) {
        // A part of the tree may carry wheels attached to another body; those keep their spin.
        for (engine::WheelCollider* wheel : part.getComponents<engine::WheelCollider>())
          if (wheel->attachedRigidBody() == body) wheel->resetStateInternal();
      });
    } else {
      o->transform().setPosition(p);
    }
    return true;
  }
  if (cmd == "expect") return expect(line, error);
  if (cmd == "print") return print(line, error);
  // Built-in commands come first, so an extension can't replace one. An extension returns true to
  // claim the line and leaves the error empty when it succeeded.
  for (auto& ext : extensions_)
    if (ext(line, error)) return error.empty();
  error = "unknown command \"" + cmd + "\"";
  return false;
}

// A check puts what it found into the error when the state differs, and many then return
// error.empty(), so the string must be empty on entry. next() starts each line with a new one, and
// "if" clears what a missing tag left.
bool ScriptDriver::expect(const Line& line, std::string& error) {
  const auto& w = line.words;
  if (w.size() < 2) {
    error = "usage: expect WHAT ...";
    return false;
  }
  const std::string& what = w[1];
  auto words = [&](size_t n, const std::string& usage) {
    if (w.size() != n) error = "usage: expect " + what + " " + usage;
    return w.size() == n;
  };
  auto logMatches = [&](const std::string& text) { return engine_.log().count(text); };

  if (what == "scene") {
    if (!words(3, "NAME")) return false;
    const std::string now = engine_.activeScene() ? engine_.activeScene()->name() : "(none)";
    if (now != w[2]) error = "the scene is " + now;
    return error.empty();
  }
  if (what == "log" || what == "nolog") {
    if (!words(3, "\"TEXT\"")) return false;
    const size_t n = logMatches(w[2]);
    if (what == "log" && n == 0) error = "no log line equals \"" + w[2] + "\"";
    if (what == "nolog" && n > 0) error = std::to_string(n) + " log lines equal \"" + w[2] + "\"";
    return error.empty();
  }
  if (what == "logcount") {
    double want = 0;
    if (!words(4, "\"TEXT\" N")) return false;
    if (!parseWhole(w[3], want) || want < 0) {
      error = "\"" + w[3] + "\" is no count";
      return false;
    }
    const size_t n = logMatches(w[2]);
    if (static_cast<double>(n) != want) error = std::to_string(n) + " log lines equal \"" + w[2] + "\"";
    return error.empty();
  }
  if (what == "logmatch") {
    if (!words(3, "\"REGEX\"")) return false;
    try {
      const std::regex re(w[2], std::regex::ECMAScript);
      // The pattern may match anywhere in a line, so ^ and $ are needed to pin it to the whole. A
      // bad pattern throws from the constructor above, and both misses end in the false below.
      for (const auto& l : engine_.log().lines())
        if (std::regex_search(l.text, re)) return true;
      error = "no log line matches \"" + w[2] + "\"";
    } catch (const std::regex_error& e) {
      error = "\"" + w[2] + "\" is no regular expression: " + e.what();
    }
    return false;
  }
  if (what == "nostore") {
    if (!words(3, "KEY")) return false;
    if (auto e = engine_.store().find(w[2])) error = w[2] + " holds " + storeText(*e);
    return error.empty();
  }
  if (what == "store") {
    Op op = Op::Eq;
    std::string value;
    double want = 0;
    if (!comparison(w, "store KEY [OP] VALUE", op, value, error)) return false;
    if (!parseNumber(value, want)) {
      error = "\"" + value + "\" is no number";
      return false;
    }
    auto e = engine_.store().find(w[2]);
    if (!e) {
      error = w[2] + " is not stored";
      return false;
    }
    const bool isInt = e->type == engine::ProgressStore::Entry::Type::Int;
    if (!compare(isInt ? e->intValue : e->floatValue, op, want, isInt ? 0 : 1e-4))
      error = w[2] + " holds " + storeText(*e);
    return error.empty();
  }
  if (what == "timescale" || what == "volume") {
    double want = 0;
    if (!words(3, "V")) return false;
    if (!parseNumber(w[2], want)) {
      error = "\"" + w[2] + "\" is no number";
      return false;
    }
    const double got = what == "timescale" ? engine_.time().timeScale() : engine_.listenerVolume();
    if (std::fabs(got - want) > 1e-4) error = "the " + what + " is " + engine::formatGeneral(static_cast<float>(got));
    return error.empty();
  }
  if (what == "count") {
    Op op = Op::Eq;
    std::string value;
    double want = 0;
    if (!comparison(w, "count COMPONENT [OP] N", op, value, error)) return false;
    const engine::TypeInfo* type = engine_.types().find(w[2]);
    if (!type) {
      error = "no component type \"" + w[2] + "\"";
      return false;
    }
    if (!parseWhole(value, want)) {
      error = "\"" + value + "\" is no count";
      return false;
    }
    const size_t n = engine_.countActiveWith(*type);
    if (!compare(static_cast<double>(n), op, want, 0)) error = std::to_string(n) + " active objects carry " + w[2];
    return error.empty();
  }
  if (what == "field") {
    Op op = Op::Eq;
    std::string value;
    if (!comparison(w, "field COMPONENT.FIELD [OP] VALUE", op, value, error)) return false;
    const engine::FieldInfo* f = nullptr;
    engine::Component* c = componentFor(w[2], &f, error);
    if (!c) return false;
    const std::string got = f->text(*c);
    try {
      if (op == Op::Eq || op == Op::Ne) {
        // The field's own equals() decides, so this also works for kinds that have no order. For
        // != the outcome is turned round: an equal value gives true against false and is reported.
        if (f->equals(*c, value) != (op == Op::Eq)) error = w[2] + " is " + got;
        return error.empty();
      }
      const bool numeric = f->kind == "int" || f->kind == "float" || f->kind == "enum";
      double have = 0, want = 0;
      // An ordering needs a number on both sides. A field of a numeric kind whose text isn't a
      // plain finite number also ends here.
      if (!numeric || !parseNumber(got, have)) {
        error = w[3] + " needs a number, and " + w[2] + " is " + got;
        return false;
      }
      if (!parseNumber(value, want)) {
        error = "\"" + value + "\" is no number";
        return false;
      }
      if (!compare(have, op, want, 0)) error = w[2] + " is " + got;
    } catch (const std::exception& e) {
      error = e.what();
    }
    return error.empty();
  }
  if (what == "position") {
    if (!words(7, "OBJECT X Y Z TOLERANCE")) return false;
    double v[4] = {};
    for (int i = 0; i < 4; ++i)
      if (!parseNumber(w[3 + i], v[i])) {
        error = "\"" + w[3 + i] + "\" is no number";
        return false;
      }
    if (v[3] < 0) {
      error = "the tolerance is a distance, at least 0";
      return false;
    }
    engine::Object* o = objectFor(w[2], error);
    if (!o) return false;
    const engine::Vec3 at = o->transform().position();
    const engine::Vec3 want{static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2])};
    const float off = engine::distance(at, want);
    // Written as a negated <= so that a distance that is not a number fails; a plain > would be
    // false for it and let it pass.
    if (!(off <= v[3]))
      error = o->path() + " is at " + engine::formatGeneral(at.x) + " " + engine::formatGeneral(at.y) + " " +
              engine::formatGeneral(at.z) + ", " + engine::formatGeneral(off) + " from there";
    return error.empty();
  }
  if (what == "active" || what == "text") {
    if (!words(4, "PATH|COMPONENT.FIELD VALUE")) return false;
    // A tag finds active objects only, so "expect active tag:X false" fails for want of an object;
    // a path is needed to check that something is off.
    engine::Object* target = objectFor(w[2], error);
    if (!target) return false;
    if (what == "active") {
      bool want = false;
      if (!parseBool(w[3], want)) {
        error = "expected true or false";
        return false;
      }
      if (target->activeInHierarchy() != want)
        error = target->path() + " is " + (target->activeInHierarchy() ? "active" : "not active");
      return error.empty();
    }
    auto* t = target->getComponent<engine::Text>();
    if (!t) {
      error = target->path() + " has no text";
      return false;
    }
    if (t->text != w[3]) error = target->path() + " reads \"" + t->text + "\"";
    return error.empty();
  }
  // Extensions get the whole line, with "expect" still in front, and so can tell a check from a
  // command.
  for (auto& ext : extensions_)
    if (ext(line, error)) return error.empty();
  error = "unknown check \"" + what + "\"";
  return false;
}

// Writes to the output stream and checks no value, but a component or field that doesn't exist
// still fails the script.
bool ScriptDriver::print(const Line& line, std::string& error) {
  const auto& w = line.words;
  if (w.size() != 2) {
    error = "usage: print store|log|scene|COMPONENT.FIELD";
    return false;
  }
  const std::string& what = w[1];
  if (what == "store") {
    out_ << "store:\n";
    for (const auto& e : engine_.store().entries())
      out_ << "  " << e.key << " = " << storeText(e)
           << (e.type == engine::ProgressStore::Entry::Type::Int ? " (int)" : " (float)") << "\n";
    return true;
  }
  if (what == "log") {
    for (const auto& l : engine_.log().lines())
      out_ << (l.level == engine::LogLevel::Error ? "  error: " : "  ") << l.text << "\n";
    return true;
  }
  if (what == "scene") {
    out_ << "scene: " << (engine_.activeScene() ? engine_.activeScene()->name() : "(none)") << " at "
         << engine::formatFixed(engine_.time().gameTime(), 2) << " s\n";
    return true;
  }
  const engine::FieldInfo* f = nullptr;
  engine::Component* c = componentFor(what, &f, error);
  if (!c) return false;
  out_ << what << " = " << f->text(*c) << "\n";
  return true;
}

}  // namespace app

#include "app/script_driver.h"

#include <cmath>
#include <ostream>
#include <sstream>

#include "engine/core/engine.h"
#include "engine/core/progress_store.h"
#include "engine/core/text.h"
#include "engine/device/device.h"
#include "engine/ui/widgets.h"

namespace app {

namespace {

std::string join(const std::vector<std::string>& w, size_t from) {
  std::string out;
  for (size_t i = from; i < w.size(); ++i) out += (i > from ? " " : "") + w[i];
  return out;
}

bool parseNumber(const std::string& s, double& v) {
  try {
    size_t used = 0;
    v = std::stod(s, &used);
    return used == s.size() && std::isfinite(v);
  } catch (...) {
    return false;
  }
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

bool splitScriptLine(const std::string& text, ScriptDriver::Line& line, std::string& error) {
  line.words.clear();
  size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c == ' ' || c == '\t' || c == '\r') {
      ++i;
      continue;
    }
    if (c == '#') break;
    if (c == '"') {
      std::string word;
      ++i;
      bool closed = false;
      while (i < text.size()) {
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
    if (!line.words.empty()) lines_.push_back(std::move(line));
  }
  pc_ = 0;
  return true;
}

void ScriptDriver::afterFrame() {
  auto pending = std::move(afterNextFrame_);
  afterNextFrame_.clear();
  for (auto& f : pending) f();
}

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

bool ScriptDriver::run(const Line& line, std::string& error) {
  const auto& w = line.words;
  const std::string& cmd = w[0];
  auto need = [&](size_t n, const char* usage) {
    if (w.size() < n) {
      error = std::string("usage: ") + usage;
      return false;
    }
    return true;
  };
  engine::Input& input = engine_.input();

  if (cmd == "wait") {
    double s = 0;
    if (!need(2, "wait SECONDS") || !parseNumber(w[1], s) || s < 0) {
      if (error.empty()) error = "usage: wait SECONDS";
      return false;
    }
    framesWanted_ = std::max(1, static_cast<int>(std::lround(s / frameTime_)));
    return true;
  }
  if (cmd == "frames") {
    double n = 0;
    if (!need(2, "frames N") || !parseNumber(w[1], n) || n < 1 || n != std::floor(n)) {
      if (error.empty()) error = "usage: frames N (a whole number of at least 1)";
      return false;
    }
    framesWanted_ = static_cast<int>(n);
    return true;
  }
  if (cmd == "key" || cmd == "vbutton") {
    if (!need(3, "key|vbutton down|up|tap NAME")) return false;
    const std::string name = join(w, 2);
    const bool key = cmd == "key";
    auto send = [&input, key, name](bool down) {
      if (key) input.queueKey(name, down);
      else input.queueButton(name, down);
    };
    if (w[1] == "down") send(true);
    else if (w[1] == "up") send(false);
    else if (w[1] == "tap") {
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
    if (!need(4, "pointer down|move|up X Y") || !parseNumber(w[2], x) || !parseNumber(w[3], y)) {
      if (error.empty()) error = "usage: pointer down|move|up X Y";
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
    if (!need(2, "click PATH")) return false;
    engine::Object* o = objectAt(join(w, 1));
    auto* b = o ? o->getComponent<engine::Button>() : nullptr;
    if (!b) {
      error = "no button at " + join(w, 1);
      return false;
    }
    if (!o->activeInHierarchy() || !b->enabled() || !b->interactable) {
      error = "the button at " + join(w, 1) + " is not active";
      return false;
    }
    b->click();
    return true;
  }
  if (cmd == "call") {
    if (!need(2, "call HANDLER [ARG]")) return false;
    const std::string handler = w[1];
    const bool hasArg = w.size() > 2;
    const std::string arg = hasArg ? join(w, 2) : "";
    std::vector<engine::Button*> matches;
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
    if (!need(3, "choose PATH INDEX") || !parseNumber(w[2], idx)) {
      if (error.empty()) error = "usage: choose PATH INDEX";
      return false;
    }
    engine::Dropdown* d = nullptr;
    if (engine::Object* o = objectAt(w[1])) d = o->getComponent<engine::Dropdown>();
    if (!d && w[1].find('.') != std::string::npos) {
      // COMPONENT.FIELD: a drop-down that a component's reference field points at.
      const engine::FieldInfo* f = nullptr;
      std::string why;
      if (engine::Component* c = componentFor(w[1], &f, why))
        if (engine::Object* t = f->target(*c)) d = t->getComponent<engine::Dropdown>();
    }
    if (!d) {
      error = "no drop-down at " + w[1];
      return false;
    }
    if (!d->isActiveAndEnabled()) {
      error = "the drop-down at " + w[1] + " is not active";
      return false;
    }
    if (idx < 0 || idx >= static_cast<double>(d->options.size())) {
      error = "the drop-down has " + std::to_string(d->options.size()) + " options";
      return false;
    }
    d->setValue(static_cast<int>(idx));
    return true;
  }
  if (cmd == "load") {
    if (!need(2, "load SCENE")) return false;
    engine_.loadScene(w[1]);
    return true;
  }
  if (cmd == "date") {
    auto d = need(2, "date YYYY-MM-DD") ? engine::parseIsoDate(w[1]) : std::nullopt;
    if (!d) {
      if (error.empty()) error = "\"" + w[1] + "\" is no calendar date (YYYY-MM-DD)";
      return false;
    }
    engine_.device().setDate(*d);
    return true;
  }
  if (cmd == "store") {
    double v = 0;
    if (!need(4, "store KEY int|float VALUE") || !parseNumber(w[3], v)) {
      if (error.empty()) error = "usage: store KEY int|float VALUE";
      return false;
    }
    if (w[2] == "int") {
      if (v != std::floor(v) || v < INT32_MIN || v > INT32_MAX) {
        error = w[3] + " is not a 32-bit whole number";
        return false;
      }
      engine_.store().setInt(w[1], static_cast<int>(v));
    } else if (w[2] == "float") {
      engine_.store().setFloat(w[1], static_cast<float>(v));
    } else {
      error = "expected int or float";
      return false;
    }
    return true;
  }
  if (cmd == "set") {
    if (!need(3, "set COMPONENT.FIELD VALUE")) return false;
    const engine::FieldInfo* f = nullptr;
    engine::Component* c = componentFor(w[1], &f, error);
    if (!c) return false;
    try {
      f->parse(*c, join(w, 2));
    } catch (const std::exception& e) {
      error = e.what();
      return false;
    }
    return true;
  }
  if (cmd == "expect") return expect(line, error);
  if (cmd == "print") return print(line, error);
  for (auto& ext : extensions_)
    if (ext(line, error)) return error.empty();
  error = "unknown command \"" + cmd + "\"";
  return false;
}

bool ScriptDriver::expect(const Line& line, std::string& error) {
  const auto& w = line.words;
  if (w.size() < 2) {
    error = "usage: expect WHAT ...";
    return false;
  }
  const std::string& what = w[1];
  auto arg = [&](size_t i) -> std::string { return i < w.size() ? w[i] : ""; };
  auto logMatches = [&](const std::string& text) { return engine_.log().count(text); };

  if (what == "scene") {
    const std::string now = engine_.activeScene() ? engine_.activeScene()->name() : "(none)";
    if (now != arg(2)) error = "the scene is " + now;
    return error.empty();
  }
  if (what == "log" || what == "nolog") {
    if (w.size() < 3) {
      error = "usage: expect " + what + " \"TEXT\"";
      return false;
    }
    const size_t n = logMatches(w[2]);
    if (what == "log" && n == 0) error = "no log line equals \"" + w[2] + "\"";
    if (what == "nolog" && n > 0) error = std::to_string(n) + " log lines equal \"" + w[2] + "\"";
    return error.empty();
  }
  if (what == "logcount") {
    double want = 0;
    if (w.size() < 4 || !parseNumber(w[3], want)) {
      error = "usage: expect logcount \"TEXT\" N";
      return false;
    }
    const size_t n = logMatches(w[2]);
    if (static_cast<double>(n) != want) error = std::to_string(n) + " log lines equal \"" + w[2] + "\"";
    return error.empty();
  }
  if (what == "store" || what == "nostore") {
    auto e = engine_.store().find(arg(2));
    if (what == "nostore") {
      if (e) error = arg(2) + " holds " + storeText(*e);
      return error.empty();
    }
    double want = 0;
    if (w.size() < 4 || !parseNumber(w[3], want)) {
      error = "usage: expect store KEY VALUE";
      return false;
    }
    if (!e) error = arg(2) + " is not stored";
    else if (e->type == engine::ProgressStore::Entry::Type::Int ? e->intValue != want
                                                                : std::fabs(e->floatValue - want) > 1e-4)
      error = arg(2) + " holds " + storeText(*e);
    return error.empty();
  }
  if (what == "timescale" || what == "volume") {
    double want = 0;
    if (!parseNumber(arg(2), want)) {
      error = "usage: expect " + what + " V";
      return false;
    }
    const double got = what == "timescale" ? engine_.time().timeScale() : engine_.listenerVolume();
    if (std::fabs(got - want) > 1e-4) error = "the " + what + " is " + engine::formatGeneral(static_cast<float>(got));
    return error.empty();
  }
  if (what == "count") {
    double want = 0;
    const engine::TypeInfo* type = engine_.types().find(arg(2));
    if (!type || !parseNumber(arg(3), want)) {
      error = type ? "usage: expect count COMPONENT N" : "no component type \"" + arg(2) + "\"";
      return false;
    }
    const size_t n = engine_.countActiveWith(*type);
    if (static_cast<double>(n) != want) error = std::to_string(n) + " active objects carry " + arg(2);
    return error.empty();
  }
  if (what == "field") {
    const engine::FieldInfo* f = nullptr;
    engine::Component* c = componentFor(arg(2), &f, error);
    if (!c) return false;
    try {
      if (!f->equals(*c, arg(3))) error = arg(2) + " is " + f->text(*c);
    } catch (const std::exception& e) {
      error = e.what();
    }
    return error.empty();
  }
  if (what == "active" || what == "text") {
    if (w.size() < 4) {
      error = "usage: expect " + what + " PATH|COMPONENT.FIELD VALUE";
      return false;
    }
    engine::Object* target = objectAt(w[2]);
    if (!target && w[2].find('.') != std::string::npos) {
      const engine::FieldInfo* f = nullptr;
      std::string why;
      engine::Component* c = componentFor(w[2], &f, why);
      if (!c) {
        error = why;
        return false;
      }
      target = f->target(*c);
      if (!target) {
        error = w[2] + " points at nothing";
        return false;
      }
    }
    if (!target) {
      error = "no object at " + w[2];
      return false;
    }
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
  for (auto& ext : extensions_)
    if (ext(line, error)) return error.empty();
  error = "unknown check \"" + what + "\"";
  return false;
}

bool ScriptDriver::print(const Line& line, std::string& error) {
  const auto& w = line.words;
  const std::string what = w.size() > 1 ? w[1] : "";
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

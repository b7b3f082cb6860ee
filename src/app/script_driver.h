#pragma once
// Drives a run from a plain-text script, one command a line ("#" starts a comment). The
// commands are listed in the README; each failed check stops the run with the line number.

#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

namespace engine {
class Engine;
class Component;
class Object;
struct FieldInfo;
}  // namespace engine

namespace app {

class ScriptDriver {
 public:
  struct Line {
    int number = 0;
    std::vector<std::string> words;  // quoted words keep their text without the quotes
    std::string raw;
  };
  enum class Status { NeedFrames, Finished, Failed };

  // Extra commands (the ad network adds its own): return true when the command was handled;
  // set `error` for a failed check.
  using Extension = std::function<bool(const Line& line, std::string& error)>;

  ScriptDriver(engine::Engine& engine, std::ostream& out);
  bool loadFile(const std::string& path, std::string& error);
  bool loadText(const std::string& text, const std::string& name, std::string& error);
  void addExtension(Extension ext) { extensions_.push_back(std::move(ext)); }
  void setFrameTime(float dt) { frameTime_ = dt; }

  // Runs commands up to the next wait; then `framesWanted()` frames should run.
  Status next();
  int framesWanted() const { return framesWanted_; }
  // Called by the runner after every frame it runs for the script.
  void afterFrame();
  const std::string& failure() const { return failure_; }
  const std::string& name() const { return name_; }

 private:
  engine::Component* componentFor(const std::string& target, const engine::FieldInfo** field, std::string& error) const;
  engine::Object* objectAt(const std::string& path) const;
  // An object by path, by "tag:NAME" (the first active object with that tag) or by
  // COMPONENT.FIELD (the object a reference field points at).
  engine::Object* objectFor(const std::string& word, std::string& error) const;
  bool run(const Line& line, std::string& error);
  bool expect(const Line& line, std::string& error);
  bool print(const Line& line, std::string& error);

  engine::Engine& engine_;
  std::ostream& out_;
  std::string name_;
  std::vector<Line> lines_;
  size_t pc_ = 0;
  int framesWanted_ = 0;
  float frameTime_ = 1.0f / 60.0f;
  std::string failure_;
  std::vector<Extension> extensions_;
  // Releases that follow a tap one frame later.
  std::vector<std::function<void()>> afterNextFrame_;
};

// Splits a script line into words; "quoted words" may hold blanks and \" escapes.
bool splitScriptLine(const std::string& text, ScriptDriver::Line& line, std::string& error);

}  // namespace app

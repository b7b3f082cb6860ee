#pragma once
// A linked GLSL program with its uniform locations looked up once.

#include <initializer_list>
#include <string>

namespace engine::gl {

class Program {
 public:
  Program() = default;
  ~Program();
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  // Compiles and links; attribute names in `attributes` get locations 0, 1, 2 ... in order.
  // False and the driver's message in `error` on failure.
  bool build(const char* name, const char* vertexSource, const char* fragmentSource,
             std::initializer_list<const char*> attributes, std::string& error);
  void release();
  void use() const;
  unsigned id() const { return id_; }
  // -1 for a uniform the driver optimised away (setting it is then harmless).
  int uniform(const char* name) const;

 private:
  unsigned id_ = 0;
};

}  // namespace engine::gl

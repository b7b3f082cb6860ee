#pragma once
// A linked GLSL program with its uniform locations looked up once. The sources leave out the
// #version line: the program gives them the one the context takes (GLSL 3.30 core on desktop
// OpenGL, GLSL ES 3.00 with high precision on OpenGL ES), so one text serves both. Write them in
// the language both share: float literals where floats are meant, no implicit conversions.

#include <initializer_list>
#include <string>
#include <vector>

namespace engine::gl {

class Program {
 public:
  Program() = default;
  ~Program();
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  struct Attribute {
    const char* name;
    unsigned location;
  };
  // Compiles and links; attribute names in `attributes` get locations 0, 1, 2 ... in order.
  // False and the driver's message in `error` on failure.
  bool build(const char* name, const char* vertexSource, const char* fragmentSource,
             std::initializer_list<const char*> attributes, std::string& error);
  // `defines` ("#define TEXTURED\n" ...) go between the version line and the sources, so that one
  // text makes the variants of a shader.
  // The same with each attribute's location given (a matrix takes one location per column).
  bool buildLocated(const char* name, const char* vertexSource, const char* fragmentSource,
                    std::initializer_list<Attribute> attributes, std::string& error, const std::string& defines = {});
  void release();
  void use() const;
  unsigned id() const { return id_; }
  // -1 for a uniform the driver optimised away (setting it is then harmless).
  int uniform(const char* name) const;

 private:
  bool link(const char* name, const char* vertexSource, const char* fragmentSource,
            const std::vector<Attribute>& attributes, const std::string& defines, std::string& error);
  unsigned id_ = 0;
};

}  // namespace engine::gl

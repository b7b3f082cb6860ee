/*
 * Turns a vertex and a fragment source into one linked GL program. Both public build functions
 * reduce their attributes to name and location pairs and hand over to link, which compiles each
 * stage, fixes the locations, links, and stores the id only on success. On failure the id stays 0
 * and the error text names the program and the step that failed.
 */
#include "engine/render/gl_program.h"

#include <vector>

#include "engine/render/gl_api.h"

namespace engine::gl {

namespace {

// GLSL wants #version ahead of everything else, so this is the first part of each shader. ES gives
// fragment shaders no default precision for floats or shadow samplers, hence the extra lines
// there.
const char* versionLine() {
  return isEs() ? "#version 300 es\nprecision highp float;\nprecision highp int;\nprecision highp sampler2D;\n"
                  "precision highp sampler2DShadow;\n"
                : "#version 330 core\n";
}

// Returns 0 on failure with the driver's message in `log`; on success `log` is left alone.
GLuint compile(GLenum stage, const char* source, const std::string& defines, std::string& log) {
  GLuint s = CreateShader(stage);
  // The driver joins the parts with nothing between them, so `defines` must end in a newline or
  // its last line runs into the source. Null lengths mean each part ends at its terminating zero.
  const char* parts[] = {versionLine(), defines.c_str(), source};
  ShaderSource(s, 3, parts, nullptr);
  CompileShader(s);
  GLint ok = 0;
  GetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    GLint len = 0;
    GetShaderiv(s, GL_INFO_LOG_LENGTH, &len);
    // The reported length counts the terminating zero. Keeping at least one zeroed char makes an
    // absent log read as an empty string.
    std::vector<char> text(static_cast<size_t>(len > 1 ? len : 1));
    GetShaderInfoLog(s, static_cast<GLsizei>(text.size()), nullptr, text.data());
    log = text.data();
    DeleteShader(s);
    return 0;
  }
  return s;
}

}  // namespace

Program::~Program() { release(); }

void Program::release() {
  // The entry point is tested as well because the destructor also comes through here, even if GL
  // was never loaded.
  if (id_ && DeleteProgram) DeleteProgram(id_);
  id_ = 0;
}

bool Program::build(const char* name, const char* vertexSource, const char* fragmentSource,
                    std::initializer_list<const char*> attributes, std::string& error) {
  std::vector<Attribute> located;
  unsigned location = 0;
  // Each name takes one location, so {"a", "b"} get 0 and 1; a matrix needs several and has to go
  // through buildLocated.
  for (const char* a : attributes) located.push_back({a, location++});
  return link(name, vertexSource, fragmentSource, located, {}, error);
}

bool Program::buildLocated(const char* name, const char* vertexSource, const char* fragmentSource,
                           std::initializer_list<Attribute> attributes, std::string& error,
                           const std::string& defines) {
  return link(name, vertexSource, fragmentSource, std::vector<Attribute>(attributes), defines, error);
}

bool Program::link(const char* name, const char* vertexSource, const char* fragmentSource,
                   const std::vector<Attribute>& attributes, const std::string& defines, std::string& error) {
  // The old program goes first, so a failed rebuild leaves no program rather than the previous
  // one.
  release();
  std::string log;
  GLuint vs = compile(GL_VERTEX_SHADER, vertexSource, defines, log);
  if (!vs) {
    error = std::string("the ") + name + " vertex shader did not compile: " + log;
    return false;
  }
  GLuint fs = compile(GL_FRAGMENT_SHADER, fragmentSource, defines, log);
  if (!fs) {
    DeleteShader(vs);
    error = std::string("the ") + name + " fragment shader did not compile: " + log;
    return false;
  }
  GLuint p = CreateProgram();
  AttachShader(p, vs);
  AttachShader(p, fs);
  // Locations bound here take effect only at the next link, so this has to come before
  // LinkProgram.
  for (const Attribute& a : attributes) BindAttribLocation(p, a.location, a.name);
  LinkProgram(p);
  // Shaders still attached are only marked for deletion and go away with the program, so this
  // covers both outcomes of the link.
  DeleteShader(vs);
  DeleteShader(fs);
  GLint ok = 0;
  GetProgramiv(p, GL_LINK_STATUS, &ok);
  if (!ok) {
    GLint len = 0;
    GetProgramiv(p, GL_INFO_LOG_LENGTH, &len);
    std::vector<char> text(static_cast<size_t>(len > 1 ? len : 1));
    GetProgramInfoLog(p, static_cast<GLsizei>(text.size()), nullptr, text.data());
    DeleteProgram(p);
    error = std::string("the ") + name + " shaders did not link: " + text.data();
    return false;
  }
  id_ = p;
  return true;
}

void Program::use() const { UseProgram(id_); }

// Asks the driver on each call and needs a linked program; a location kept by the caller holds
// only until the next build.
int Program::uniform(const char* name) const { return GetUniformLocation(id_, name); }

}  // namespace engine::gl

/*
 * Defines the function pointers, fills them from the driver and works out what kind of context is
 * current. load must succeed before the pointers are called; it also sets the flag that isEs
 * returns.
 */
#include "engine/render/gl_api.h"

#include <cstring>

namespace engine::gl {

#define TT_GL_DEFINE(type, name, symbol) type name = nullptr;
TT_GL_FUNCTIONS(TT_GL_DEFINE)
#undef TT_GL_DEFINE

namespace {

template <class F>
bool resolve(ProcLoader loader, const char* symbol, F& out, std::string& missing) {
  void* p = loader(symbol);
  if (!p) {
    missing += missing.empty() ? symbol : std::string(", ") + symbol;
    out = nullptr;
    return false;
  }
  // Object and function pointers have the same size on every platform SDL supports.
  static_assert(sizeof(F) == sizeof(void*));
  // Copying the bytes avoids a direct cast from an object pointer to a function pointer, which C++
  // supports only conditionally.
  std::memcpy(&out, &p, sizeof(out));
  return true;
}

}  // namespace

namespace {
bool es = false;
}  // namespace

bool isEs() { return es; }

bool load(ProcLoader loader, std::string& error) {
  std::string missing;
// The result is ignored so that one pass collects all missing names.
#define TT_GL_LOAD(type, name, symbol) resolve(loader, #symbol, name, missing);
  TT_GL_FUNCTIONS(TT_GL_LOAD)
#undef TT_GL_LOAD
  if (!missing.empty()) {
    error = "the OpenGL driver lacks " + missing;
    return false;
  }
  const auto* version = reinterpret_cast<const char*>(GetString(GL_VERSION));
  // Desktop version texts begin with the number, ES ones with this prefix.
  es = version && std::strncmp(version, "OpenGL ES", 9) == 0;
  return true;
}

Version contextVersion() {
  Version v;
  if (!GetIntegerv) return v;
  GetIntegerv(GL_MAJOR_VERSION, &v.major);
  GetIntegerv(GL_MINOR_VERSION, &v.minor);
  // Contexts older than 3.0 do not know GL_MAJOR_VERSION; read the version text instead.
  if (GetError() != GL_NO_ERROR || v.major == 0) {
    // Clears whatever the failed queries left, since the digits below accumulate: "2.1" gives
    // major 2, minor 1.
    v = {};
    if (const auto* text = reinterpret_cast<const char*>(GetString(GL_VERSION))) {
      const char* p = text;
      while (*p && (*p < '0' || *p > '9')) ++p;
      while (*p >= '0' && *p <= '9') v.major = v.major * 10 + (*p++ - '0');
      if (*p == '.') {
        ++p;
        while (*p >= '0' && *p <= '9') v.minor = v.minor * 10 + (*p++ - '0');
      }
    }
  }
  return v;
}

}  // namespace engine::gl

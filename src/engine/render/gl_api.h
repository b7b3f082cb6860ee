/*
 * Keeps the list of driver functions in one macro table, TT_GL_FUNCTIONS, which is expanded with a
 * different macro for each job: here to declare the pointers, in the source file to define them as
 * null and again to look them up. A name therefore can't be declared without also being defined
 * and loaded. The pointers are globals of the namespace, shared by all code that includes this
 * header, and stay null until load fills them. Call load first with a context current, then ask
 * contextVersion and isEs what was obtained.
 */
#pragma once
// The OpenGL functions the renderer uses, loaded at run time from the context's driver (no loader
// library): each is in OpenGL 3.3 core and in OpenGL ES 3.0 alike. Call them as gl::Clear(...),
// after gl::load succeeded with a current context.

#include <GL/glcorearb.h>

#include <string>

// Each entry: the function pointer type, our name, the driver's name.
#define TT_GL_FUNCTIONS(X)                                                                   \
  X(PFNGLGETSTRINGPROC, GetString, glGetString)                                              \
  X(PFNGLGETINTEGERVPROC, GetIntegerv, glGetIntegerv)                                        \
  X(PFNGLGETERRORPROC, GetError, glGetError)                                                 \
  X(PFNGLVIEWPORTPROC, Viewport, glViewport)                                                 \
  X(PFNGLCLEARCOLORPROC, ClearColor, glClearColor)                                           \
  X(PFNGLCLEARPROC, Clear, glClear)                                                          \
  X(PFNGLENABLEPROC, Enable, glEnable)                                                       \
  X(PFNGLDISABLEPROC, Disable, glDisable)                                                    \
  X(PFNGLBLENDFUNCSEPARATEPROC, BlendFuncSeparate, glBlendFuncSeparate)                      \
  X(PFNGLDEPTHMASKPROC, DepthMask, glDepthMask)                                              \
  X(PFNGLDEPTHFUNCPROC, DepthFunc, glDepthFunc)                                              \
  X(PFNGLPOLYGONOFFSETPROC, PolygonOffset, glPolygonOffset)                                  \
  X(PFNGLCULLFACEPROC, CullFace, glCullFace)                                                 \
  X(PFNGLFRONTFACEPROC, FrontFace, glFrontFace)                                              \
  X(PFNGLREADPIXELSPROC, ReadPixels, glReadPixels)                                           \
  X(PFNGLPIXELSTOREIPROC, PixelStorei, glPixelStorei)                                        \
  X(PFNGLFINISHPROC, Finish, glFinish)                                                       \
  X(PFNGLGENTEXTURESPROC, GenTextures, glGenTextures)                                        \
  X(PFNGLDELETETEXTURESPROC, DeleteTextures, glDeleteTextures)                               \
  X(PFNGLBINDTEXTUREPROC, BindTexture, glBindTexture)                                        \
  X(PFNGLTEXIMAGE2DPROC, TexImage2D, glTexImage2D)                                           \
  X(PFNGLTEXPARAMETERIPROC, TexParameteri, glTexParameteri)                                  \
  X(PFNGLGENERATEMIPMAPPROC, GenerateMipmap, glGenerateMipmap)                               \
  X(PFNGLACTIVETEXTUREPROC, ActiveTexture, glActiveTexture)                                  \
  X(PFNGLGENSAMPLERSPROC, GenSamplers, glGenSamplers)                                        \
  X(PFNGLDELETESAMPLERSPROC, DeleteSamplers, glDeleteSamplers)                               \
  X(PFNGLBINDSAMPLERPROC, BindSampler, glBindSampler)                                        \
  X(PFNGLSAMPLERPARAMETERIPROC, SamplerParameteri, glSamplerParameteri)                      \
  X(PFNGLGENBUFFERSPROC, GenBuffers, glGenBuffers)                                           \
  X(PFNGLDELETEBUFFERSPROC, DeleteBuffers, glDeleteBuffers)                                  \
  X(PFNGLBINDBUFFERPROC, BindBuffer, glBindBuffer)                                           \
  X(PFNGLBUFFERDATAPROC, BufferData, glBufferData)                                           \
  X(PFNGLBUFFERSUBDATAPROC, BufferSubData, glBufferSubData)                                  \
  X(PFNGLGENVERTEXARRAYSPROC, GenVertexArrays, glGenVertexArrays)                            \
  X(PFNGLDELETEVERTEXARRAYSPROC, DeleteVertexArrays, glDeleteVertexArrays)                   \
  X(PFNGLBINDVERTEXARRAYPROC, BindVertexArray, glBindVertexArray)                            \
  X(PFNGLENABLEVERTEXATTRIBARRAYPROC, EnableVertexAttribArray, glEnableVertexAttribArray)    \
  X(PFNGLDISABLEVERTEXATTRIBARRAYPROC, DisableVertexAttribArray, glDisableVertexAttribArray) \
  X(PFNGLVERTEXATTRIBPOINTERPROC, VertexAttribPointer, glVertexAttribPointer)                \
  X(PFNGLVERTEXATTRIB3FPROC, VertexAttrib3f, glVertexAttrib3f)                               \
  X(PFNGLVERTEXATTRIB4FPROC, VertexAttrib4f, glVertexAttrib4f)                               \
  X(PFNGLVERTEXATTRIB2FPROC, VertexAttrib2f, glVertexAttrib2f)                               \
  X(PFNGLDRAWELEMENTSPROC, DrawElements, glDrawElements)                                     \
  X(PFNGLDRAWARRAYSPROC, DrawArrays, glDrawArrays)                                           \
  X(PFNGLDRAWELEMENTSINSTANCEDPROC, DrawElementsInstanced, glDrawElementsInstanced)          \
  X(PFNGLVERTEXATTRIBDIVISORPROC, VertexAttribDivisor, glVertexAttribDivisor)                \
  X(PFNGLCOLORMASKPROC, ColorMask, glColorMask)                                              \
  X(PFNGLGENFRAMEBUFFERSPROC, GenFramebuffers, glGenFramebuffers)                            \
  X(PFNGLDELETEFRAMEBUFFERSPROC, DeleteFramebuffers, glDeleteFramebuffers)                   \
  X(PFNGLBINDFRAMEBUFFERPROC, BindFramebuffer, glBindFramebuffer)                            \
  X(PFNGLFRAMEBUFFERTEXTURE2DPROC, FramebufferTexture2D, glFramebufferTexture2D)             \
  X(PFNGLCHECKFRAMEBUFFERSTATUSPROC, CheckFramebufferStatus, glCheckFramebufferStatus)       \
  X(PFNGLDRAWBUFFERSPROC, DrawBuffers, glDrawBuffers)                                        \
  X(PFNGLREADBUFFERPROC, ReadBuffer, glReadBuffer)                                           \
  X(PFNGLCREATESHADERPROC, CreateShader, glCreateShader)                                     \
  X(PFNGLSHADERSOURCEPROC, ShaderSource, glShaderSource)                                     \
  X(PFNGLCOMPILESHADERPROC, CompileShader, glCompileShader)                                  \
  X(PFNGLGETSHADERIVPROC, GetShaderiv, glGetShaderiv)                                        \
  X(PFNGLGETSHADERINFOLOGPROC, GetShaderInfoLog, glGetShaderInfoLog)                         \
  X(PFNGLDELETESHADERPROC, DeleteShader, glDeleteShader)                                     \
  X(PFNGLCREATEPROGRAMPROC, CreateProgram, glCreateProgram)                                  \
  X(PFNGLATTACHSHADERPROC, AttachShader, glAttachShader)                                     \
  X(PFNGLBINDATTRIBLOCATIONPROC, BindAttribLocation, glBindAttribLocation)                   \
  X(PFNGLLINKPROGRAMPROC, LinkProgram, glLinkProgram)                                        \
  X(PFNGLGETPROGRAMIVPROC, GetProgramiv, glGetProgramiv)                                     \
  X(PFNGLGETPROGRAMINFOLOGPROC, GetProgramInfoLog, glGetProgramInfoLog)                      \
  X(PFNGLDELETEPROGRAMPROC, DeleteProgram, glDeleteProgram)                                  \
  X(PFNGLUSEPROGRAMPROC, UseProgram, glUseProgram)                                           \
  X(PFNGLGETUNIFORMLOCATIONPROC, GetUniformLocation, glGetUniformLocation)                   \
  X(PFNGLUNIFORM1IPROC, Uniform1i, glUniform1i)                                              \
  X(PFNGLUNIFORM1FPROC, Uniform1f, glUniform1f)                                              \
  X(PFNGLUNIFORM2FPROC, Uniform2f, glUniform2f)                                              \
  X(PFNGLUNIFORM3FPROC, Uniform3f, glUniform3f)                                              \
  X(PFNGLUNIFORM4FPROC, Uniform4f, glUniform4f)                                              \
  X(PFNGLUNIFORMMATRIX3FVPROC, UniformMatrix3fv, glUniformMatrix3fv)                         \
  X(PFNGLUNIFORMMATRIX4FVPROC, UniformMatrix4fv, glUniformMatrix4fv)                         \
  X(PFNGLFRAMEBUFFERRENDERBUFFERPROC, FramebufferRenderbuffer, glFramebufferRenderbuffer)    \
  X(PFNGLGENRENDERBUFFERSPROC, GenRenderbuffers, glGenRenderbuffers)                         \
  X(PFNGLDELETERENDERBUFFERSPROC, DeleteRenderbuffers, glDeleteRenderbuffers)                \
  X(PFNGLBINDRENDERBUFFERPROC, BindRenderbuffer, glBindRenderbuffer)                         \
  X(PFNGLRENDERBUFFERSTORAGEPROC, RenderbufferStorage, glRenderbufferStorage)                \
  X(PFNGLBLITFRAMEBUFFERPROC, BlitFramebuffer, glBlitFramebuffer)

namespace engine::gl {

// Turns one table row into a declaration: the row for Clear becomes extern PFNGLCLEARPROC Clear.
// The driver's name is not needed here, so the third argument goes unused. The extern matters
// because this header is included by several source files; without it each of them would define
// its own variable and the program would fail to link.
#define TT_GL_DECLARE(type, name, symbol) extern type name;
// To add a function, add a row to the table; its declaration, definition and lookup follow from
// it. Every row is required, as load fails when the driver lacks even one, so a function that
// exists on desktop OpenGL but not in OpenGL ES 3.0 would stop ES contexts from loading. The order
// of the rows has no effect on the calls and only sets the order in which missing names appear in
// the error text.
TT_GL_FUNCTIONS(TT_GL_DECLARE)
#undef TT_GL_DECLARE

using ProcLoader = void* (*)(const char* name);

// Loads every function through `loader` (SDL_GL_GetProcAddress). False, with the missing
// functions named in `error`, when the driver lacks any.
bool load(ProcLoader loader, std::string& error);

// The context's version, read with the loaded functions (0.0 before loading).
struct Version {
  // Zero stands for a version that could not be read, and contextVersion tests for it to decide
  // whether to read the version text. The zero is also the starting value for the digits gathered
  // from that text, so another default would corrupt the number.
  int major = 0;
  // Stays zero when the version text has no dot straight after the major number, so a text of just
  // "2" reads as 2.0.
  int minor = 0;
  // The minor number counts only when the major numbers are equal. Version 4.0 is at least 3.3
  // because 4 > 3, although its minor number is lower; 3.3 is at least 3.2 because 3 >= 2; 2.1 is
  // not at least 3.0. An unread 0.0 fails the test for any real version. Desktop OpenGL and OpenGL
  // ES number their versions separately, so 3.2 means a different set of features in each: combine
  // this with isEs when a feature depends on the kind of context.
  bool atLeast(int maj, int min) const { return major > maj || (major == maj && minor >= min); }
};
// Asks the driver anew at each call and caches nothing, so the context must be current. It tries
// the integer queries first and falls back to the version text when they raise an error or leave
// the major number at zero. The text is read from its first digit on, which skips a leading
// "OpenGL ES " and ignores whatever follows the minor number. The check calls GetError, so it
// takes a pending error flag with it; an error left by an earlier call also leads to the text.
Version contextVersion();
// Whether the context is OpenGL ES (its version text says so); shaders are then GLSL ES 3.00.
bool isEs();

}  // namespace engine::gl

#pragma once
// The extension functions of OpenGL that the library does not export (it
// exports only the fixed entry points of the platform's ABI), looked up once
// through the platform layer. Call them as KXOGL().glBindFramebufferEXT(...).

#include <GL/gl.h>
#include <GL/glext.h>

struct KXOGLProcs {
  PFNGLGENRENDERBUFFERSEXTPROC glGenRenderbuffersEXT;
  PFNGLDELETERENDERBUFFERSEXTPROC glDeleteRenderbuffersEXT;
  PFNGLBINDRENDERBUFFEREXTPROC glBindRenderbufferEXT;
  PFNGLRENDERBUFFERSTORAGEMULTISAMPLEEXTPROC glRenderbufferStorageMultisampleEXT;
  PFNGLGENFRAMEBUFFERSEXTPROC glGenFramebuffersEXT;
  PFNGLDELETEFRAMEBUFFERSEXTPROC glDeleteFramebuffersEXT;
  PFNGLBINDFRAMEBUFFEREXTPROC glBindFramebufferEXT;
  PFNGLISFRAMEBUFFEREXTPROC glIsFramebufferEXT;
  PFNGLFRAMEBUFFERTEXTURE2DEXTPROC glFramebufferTexture2DEXT;
  PFNGLFRAMEBUFFERRENDERBUFFEREXTPROC glFramebufferRenderbufferEXT;
  PFNGLCHECKFRAMEBUFFERSTATUSEXTPROC glCheckFramebufferStatusEXT;
  PFNGLGETFRAMEBUFFERATTACHMENTPARAMETERIVEXTPROC glGetFramebufferAttachmentParameterivEXT;
  PFNGLBLITFRAMEBUFFEREXTPROC glBlitFramebufferEXT;
  PFNGLACTIVETEXTUREARBPROC glActiveTextureARB;
  PFNGLGENPROGRAMSARBPROC glGenProgramsARB;
  PFNGLDELETEPROGRAMSARBPROC glDeleteProgramsARB;
  PFNGLBINDPROGRAMARBPROC glBindProgramARB;
  PFNGLPROGRAMSTRINGARBPROC glProgramStringARB;
  PFNGLPROGRAMLOCALPARAMETER4FARBPROC glProgramLocalParameter4fARB;
  PFNGLGENBUFFERSARBPROC glGenBuffersARB;
  PFNGLDELETEBUFFERSARBPROC glDeleteBuffersARB;
  PFNGLBINDBUFFERARBPROC glBindBufferARB;
  PFNGLBUFFERDATAARBPROC glBufferDataARB;
  PFNGLCLIENTACTIVETEXTUREARBPROC glClientActiveTextureARB;
};

/// The process's table, filled on first use (the entry points do not depend
/// on the context). Where the thread check is built in, it first checks it.
KXOGLProcs const& KXOGL();

/// Where the build sets KX_GL_THREAD_CHECK (every build with tests), ends
/// the process with a message when the calling thread has no current
/// context: a GL call off the thread that owns the context. Else nothing.
void KXOGLCheckThread(char const* where);

#include "KXOGLProcs.h"

#include <cstdio>
#include <cstdlib>

#include "KXPlatGL.h"

namespace {
template <class F>
void Load(F& f, char const* name) {
  f = reinterpret_cast<F>(KXPlatGL::GetProc(name));
}
}  // namespace

void KXOGLCheckThread([[maybe_unused]] char const* where) {
#if defined(KX_GL_THREAD_CHECK) && KX_GL_THREAD_CHECK
  if (!KXPlatGL::HasCurrent()) {
    std::fprintf(stderr, "OpenGL call (%s) on a thread without a current context\n", where);
    std::abort();
  }
#endif
}

KXOGLProcs const& KXOGL() {
  KXOGLCheckThread("KXOGL");
  static KXOGLProcs const procs = [] {
    KXOGLProcs p{};
    Load(p.glGenRenderbuffersEXT, "glGenRenderbuffersEXT");
    Load(p.glDeleteRenderbuffersEXT, "glDeleteRenderbuffersEXT");
    Load(p.glBindRenderbufferEXT, "glBindRenderbufferEXT");
    Load(p.glRenderbufferStorageMultisampleEXT, "glRenderbufferStorageMultisampleEXT");
    Load(p.glGenFramebuffersEXT, "glGenFramebuffersEXT");
    Load(p.glDeleteFramebuffersEXT, "glDeleteFramebuffersEXT");
    Load(p.glBindFramebufferEXT, "glBindFramebufferEXT");
    Load(p.glIsFramebufferEXT, "glIsFramebufferEXT");
    Load(p.glFramebufferTexture2DEXT, "glFramebufferTexture2DEXT");
    Load(p.glFramebufferRenderbufferEXT, "glFramebufferRenderbufferEXT");
    Load(p.glCheckFramebufferStatusEXT, "glCheckFramebufferStatusEXT");
    Load(p.glGetFramebufferAttachmentParameterivEXT, "glGetFramebufferAttachmentParameterivEXT");
    Load(p.glBlitFramebufferEXT, "glBlitFramebufferEXT");
    Load(p.glActiveTextureARB, "glActiveTextureARB");
    Load(p.glGenProgramsARB, "glGenProgramsARB");
    Load(p.glDeleteProgramsARB, "glDeleteProgramsARB");
    Load(p.glBindProgramARB, "glBindProgramARB");
    Load(p.glProgramStringARB, "glProgramStringARB");
    Load(p.glProgramLocalParameter4fARB, "glProgramLocalParameter4fARB");
    Load(p.glGenBuffersARB, "glGenBuffersARB");
    Load(p.glDeleteBuffersARB, "glDeleteBuffersARB");
    Load(p.glBindBufferARB, "glBindBufferARB");
    Load(p.glBufferDataARB, "glBufferDataARB");
    Load(p.glClientActiveTextureARB, "glClientActiveTextureARB");
    return p;
  }();
  return procs;
}

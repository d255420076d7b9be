#pragma once
// KXOGLExtensionLoader: the OpenGL extensions the painters depend on, read
// once from the current context's extension list (printed to the console the
// first time). Each flag is set when the list holds the extension's name as
// a whole token.

class KXOGLExtensionLoader {
 public:
  enum Flag : int {
    Multitexture = 0,
    CubeMap,
    TransposeMatrix,
    VertexBufferObject,
    ShaderObjects,
    FramebufferObject,
    VertexProgram,
    ATITextureEnvCombine3,
    FlagCount
  };

  /// The process-wide loader; its first call reads the list (a context must be current).
  static KXOGLExtensionLoader* Instance();
  /// Reads the list unless already done: 0.
  int InitIFN();
  bool Has(Flag flag) const { return _flags[flag]; }
  bool IsInitialised() const { return _initialised; }

  /// The extension name of a flag, such as "GL_ARB_multitexture".
  static char const* GetExtensionName(Flag flag);
  /// Sets the flags from an extension list (names separated by spaces).
  void _SetFromList(char const* list);

 private:
  bool _flags[FlagCount] = {};
  bool _initialised = false;
};

#pragma once
// KXShaderOGL: a pair of ARB assembly programs (vertex and fragment) whose
// uniforms are program local parameters, read from the streams that the
// shader loader positioned. Uniforms are set while the shader is bound.

#include "KXShader.h"

class KXStream;
class KXTransform3;

class KXShaderOGL : public KXShader {
  KX_DECLARE_TYPE()

 public:
  ~KXShaderOGL() override;
  void _Destroy() override;

  /// Reads each stage's tables and program text and loads the programs: 0,
  /// or 1 with "KXShaderOGL.Create.AlreadyCreated" or "KXShaderOGL.Create.Failed"
  /// (a truncated stream, or a program the driver refuses, with its message).
  [[nodiscard]] int Create(KXStream& vertex, KXStream& pixel);

  /// Sets the named uniform's local parameter of the stage to (a, b, c, d):
  /// 0, or 1 (nothing recorded) when the stage has no uniform of that name.
  int SetUniform(_Type stage, KXString const& name, float a) const;
  int SetUniform(_Type stage, KXString const& name, float a, float b) const;
  int SetUniform(_Type stage, KXString const& name, float a, float b, float c) const;
  int SetUniform(_Type stage, KXString const& name, float a, float b, float c, float d) const;
  /// Four parameters from index on: parameter i gets (m[i], m[4+i], m[8+i], m[12+i]).
  int SetUniform(_Type stage, KXString const& name, KXTransform3 const& transform) const;

  /// The shader bound last, null after an end.
  static KXShaderOGL const* _shaderCurrent;

 protected:
  int _BindBegin() const override;
  int _BindEnd() const override;

 private:
  void _DeletePrograms();
  unsigned int _vertexProgram = ~0u;
  unsigned int _fragmentProgram = ~0u;
};

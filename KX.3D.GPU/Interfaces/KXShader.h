#pragma once
// KXShader: a vertex and pixel program pair on the graphics card, with, per
// stage, the tables that name its uniforms (the program parameter slots that
// receive their values) and its samplers (the texture units they read).

#include "KXInitReleaseObject.h"
#include "KXString.h"
#include "KXTDictionary.h"

class KXStream;

/// One uniform of a stage. The kind code is kept as read: 0 to 3 for one to
/// four floats, 4 for a 4 by 4 matrix (four consecutive slots).
struct KXShaderUniform {
  int kind = 5;
  KXString name;
  int index = -1;
};

/// One sampler of a stage. Kind 0 a 2D texture, 1 a cube map.
struct KXShaderSampler {
  int kind = 2;
  KXString name;
  int unit = -1;
};

class KXShader : public KXInitReleaseObject {
  KX_DECLARE_TYPE()

 public:
  enum _Type : int { Vertex = 0, Pixel = 1 };

  ~KXShader() override;

  void _Destroy() override;

  [[nodiscard]] int BindBegin() const { return _BindBegin(); }
  [[nodiscard]] int BindEnd() const { return _BindEnd(); }

  /// 1 when the stage's uniform table holds the name, else 0.
  int IsUniform(_Type stage, KXString const& name) const;
  /// The uniform of that name in the stage, or null.
  KXShaderUniform const* GetUniform(_Type stage, KXString const& name) const;
  /// 0 and the sampler's unit; 1 when the stage has no sampler of that name
  /// (nothing recorded, unit untouched).
  int GetSamplerUnit(_Type stage, KXString const& name, unsigned int& unit) const;

  /// Reads the stage's uniform and sampler tables at the stream's position:
  /// a count and (kind, name, index) records, then a count and (kind, name,
  /// unit) records. A later record replaces an earlier one of the same name.
  /// 1 at the first failed read, what was read staying in the tables.
  [[nodiscard]] int _LoadHeader(_Type stage, KXStream& stream);
  /// Empties the four tables. Returns 0.
  int _CleanAll();

 protected:
  virtual int _BindBegin() const = 0;
  virtual int _BindEnd() const = 0;
  /// For back ends: counts the shader and marks it created.
  void _Create();

 private:
  void _DestroyShader();

  KXTDictionary<KXString, KXShaderUniform> _uniforms[2];
  KXTDictionary<KXString, KXShaderSampler> _samplers[2];
};

#include "KXShader.h"

#include "KXGPUStat.h"
#include "KXStream.h"

KX_DEFINE_TYPE(KXShader, KXInitReleaseObject)

KXShader::~KXShader() {
  if (IsCreated()) _DestroyShader();
}

void KXShader::_Destroy() {
  if (IsCreated()) _DestroyShader();
  KXInitReleaseObject::_Destroy();
}

void KXShader::_DestroyShader() { KXGPUStat::Instance()._RemoveShader(); }

void KXShader::_Create() {
  KXGPUStat::Instance()._AddShader();
  KXInitReleaseObject::_Create();
}

int KXShader::IsUniform(_Type stage, KXString const& name) const { return GetUniform(stage, name) ? 1 : 0; }

KXShaderUniform const* KXShader::GetUniform(_Type stage, KXString const& name) const {
  if (stage != Vertex && stage != Pixel) return nullptr;
  int found = 0;
  KXShaderUniform const* uniform = _uniforms[stage].Get(name, found);
  return found ? uniform : nullptr;
}

int KXShader::GetSamplerUnit(_Type stage, KXString const& name, unsigned int& unit) const {
  if (stage != Vertex && stage != Pixel) return 1;
  int found = 0;
  KXShaderSampler const* sampler = _samplers[stage].Get(name, found);
  if (!found || !sampler) return 1;
  unit = static_cast<unsigned int>(sampler->unit);
  return 0;
}

int KXShader::_LoadHeader(_Type stage, KXStream& stream) {
  KX_CHECK(static_cast<int>(stage), <=, 1);
  int count = 0;
  if (stream.ReadInt(count)) return 1;
  for (int i = 0; i < count; ++i) {
    KXShaderUniform uniform;
    if (stream.ReadInt(uniform.kind) || stream.ReadString(uniform.name) || stream.ReadInt(uniform.index)) return 1;
    _uniforms[stage].Set(uniform.name, uniform);
  }
  if (stream.ReadInt(count)) return 1;
  for (int i = 0; i < count; ++i) {
    KXShaderSampler sampler;
    if (stream.ReadInt(sampler.kind) || stream.ReadString(sampler.name) || stream.ReadInt(sampler.unit)) return 1;
    _samplers[stage].Set(sampler.name, sampler);
  }
  return 0;
}

int KXShader::_CleanAll() {
  for (int stage = 0; stage < 2; ++stage) {
    _uniforms[stage].RemoveAll();
    _samplers[stage].RemoveAll();
  }
  return 0;
}

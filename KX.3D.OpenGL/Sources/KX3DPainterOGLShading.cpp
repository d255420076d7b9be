// The OpenGL painter's shading: the class of a surface from its material
// flags and the painter's state, the "CGShading" variant of a class, the
// program's per-class state, a material's uniforms and textures, radiosity
// maps, and geometry drawn from the resource cache with the face rules of
// solid, mirrored and two-sided surfaces.

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cmath>

#include "KX3DEnvironment.h"
#include "KX3DGeometry.h"
#include "KX3DPainterOGL.h"
#include "KXOGLProcs.h"
#include "KXShaderOGL.h"

namespace {

typedef KXShader S;

KXVector3 Normalised(KXVector3 const& v) {
  KXFloat const l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  return l > 0 ? KXVector3(v.x / l, v.y / l, v.z / l) : v;
}

KXString const& Name(char16_t const* text) {
  // The program inputs' names, made once.
  static KXTDictionary<KXPointer, KXString>* names = new KXTDictionary<KXPointer, KXString>;
  int found = 0;
  KXString* name = names->GetCreate(KXPointer(text), found);
  if (!found) *name = KXString(text);
  return *name;
}

}  // namespace

int KX3DPainterOGL::_GetShaderClass(int flags) const {
  bool const shadowReady = _shadowMode == ShadowOn && _shadowTexture.IsCreated();
  int const s = shadowReady && !(flags & (LightMappedShadowed | Transparent)) ? (_shadowQuality > 0 ? 2 : 1) : 0;
  int r = 0;
  if (flags & Radiosity) {
    r = 1;
  } else if (_gateSources.GetCount() > 0 && shadowReady && !(flags & Transparent)) {
    r = 1 + int(std::min<KXInteger>(_gateSources.GetCount(), 2));
  }
  int const t = (flags & Textured) ? 1 : 0;
  int const l = (flags & (LightMapped | LightMappedShadowed)) ? 1 : 0;
  return t + 2 * r + 8 * s + 48 * l;
}

void KX3DPainterOGL::_GetShadingDefines(int shadingClass, KXTDictionary<KXString, KXString>& defines) {
  int const t = shadingClass % 2, r = (shadingClass / 2) % 4, s = (shadingClass / 8) % 3;
  int const i = (shadingClass / 24) % 2, l = shadingClass / 48;
  defines.Set(KXString(u"_Texture"), KXString(t ? u"true" : u"false"));
  defines.Set(KXString(u"_LightMap"), KXString(l ? u"true" : u"false"));
  defines.Set(KXString(u"_Radiosity"), KXString::Format(r));
  defines.Set(KXString(u"_InvertNormal"), KXString(i ? u"true" : u"false"));
  defines.Set(KXString(u"_Shadow"), KXString::Format(s));
}

KXShaderOGL const* KX3DPainterOGL::_GetShadingShader(int shadingClass) {
  KXTDictionary<KXString, KXString> defines;
  _GetShadingDefines(shadingClass, defines);
  KXShaderOGL const* shader = nullptr;
  if (_resources.GetOrCreateShader(KXFilePath(u"CGShading"), defines, shader) || !shader || !shader->IsCreated()) {
    return nullptr;
  }
  return shader;
}

int KX3DPainterOGL::_StartMaterial(int flags) {
  _materialFlags = flags;
  return _StartMaterialWithShadingClass(_GetShaderClass(flags));
}

int KX3DPainterOGL::_StartMaterialWithShadingClass(int shadingClass) {
  int const s = (shadingClass / 8) % 3;
  _ResetTexturing();
  KXShaderOGL const* shader = _GetShadingShader(shadingClass);
  if (!shader || shader->BindBegin()) return 1;
  int const flags = _materialFlags < 0 ? 0 : _materialFlags;
  struct Sampler {
    char16_t const* name;
    bool used;
    GLenum target;
  } const samplers[] = {
      {u"uniTexRadiosity", (flags & Radiosity) != 0, GL_TEXTURE_2D},
      {u"uniTexShadow", _shadowTexture.IsCreated() && s != 0, GL_TEXTURE_2D},
      {u"uniTexDiffuse", (flags & Textured) != 0, GL_TEXTURE_2D},
      {u"uniTexLightMap", (flags & (LightMapped | LightMappedShadowed)) != 0, GL_TEXTURE_2D},
      {u"uniTexReflection", true, GL_TEXTURE_CUBE_MAP_ARB},
  };
  for (Sampler const& sampler : samplers) {
    if (!sampler.used) continue;
    unsigned int unit = 0;
    if (shader->GetSamplerUnit(S::Pixel, Name(sampler.name), unit)) {
      KXError::SetNonSystemError("KX.3D.OpenGL/Sources/KX3DPainterOGL", __LINE__,
                                 "KX3DPainterOGL._StartMaterial.NoSampler")
          << KXString(sampler.name);
      return 1;
    }
    KXOGL().glActiveTextureARB(GL_TEXTURE0_ARB + unit);
    glEnable(sampler.target);
  }
  KXOGL().glActiveTextureARB(GL_TEXTURE0_ARB);
  if (shader->IsUniform(S::Vertex, Name(u"uniViewToWorldMatrix")) &&
      shader->SetUniform(S::Vertex, Name(u"uniViewToWorldMatrix"), _viewToWorld)) {
    return 1;
  }
  if (_zMode == ZNone || (flags & Transparent)) {
    glEnable(GL_BLEND);
    glDisable(GL_ALPHA_TEST);
    glAlphaFunc(GL_ALWAYS, 0);
  } else {
    glDisable(GL_BLEND);
    if (flags & Textured) {
      glEnable(GL_ALPHA_TEST);
      glAlphaFunc(GL_GEQUAL, 0.5f);
    } else {
      glDisable(GL_ALPHA_TEST);
    }
  }
  char16_t const* const clipNames[2] = {u"uniClipPlane_0", u"uniClipPlane_1"};
  for (int i = 0; i < 2; ++i) {
    KXPlane plane(0, 0, 0, 0);
    if (_clipPlanesActive && i < _clipping.GetCount()) plane = _view * _clipping[i];
    if (shader->SetUniform(S::Vertex, Name(clipNames[i]), plane.a, plane.b, plane.c, plane.d)) return 1;
  }
  _material = nullptr;
  return _SendMatrices();
}

int KX3DPainterOGL::_SetMaterial(int flags, R<KX3DMaterial> const& material) {
  if (!_paintingObjects && material.Get() == _material.Get() && material.Get()) return 0;
  _material = material;
  if (!material.Get()) return 0;
  return _SetMaterialWithShadingClass(_GetShaderClass(flags), material);
}

int KX3DPainterOGL::SetMaterial(R<KX3DMaterial> const& material) {
  if (!_paintingObjects && material.Get() == _material.Get()) return 0;
  if (!material.Get()) {
    _material = nullptr;
    return 0;
  }
  int const flags = (material->texture.Get() ? Textured : 0) | (material->opacity < 1 ? Transparent : 0);
  if (_StartMaterial(flags)) return 1;
  return _SetMaterial(flags, material);
}

int KX3DPainterOGL::_SetMaterialWithShadingClass(int shadingClass, R<KX3DMaterial> const& materialRef) {
  KXShaderOGL const* shader = KXShaderOGL::_shaderCurrent;
  KX3DMaterial const* material = materialRef.Get();
  if (!shader || !material) return 1;
  if (_SetLightUniforms(*shader, shadingClass, *material) || _BindMaterialTextures(*shader, shadingClass, *material) ||
      _SetReflectionUniforms(*shader, materialRef)) {
    return 1;
  }
  if (shader->IsUniform(S::Vertex, Name(u"uniViewToWorldMatrix")) &&
      shader->SetUniform(S::Vertex, Name(u"uniViewToWorldMatrix"), _viewToWorld)) {
    return 1;
  }
  if (_SendMatrices()) return 1;
  _material = materialRef;
  KXOGL().glActiveTextureARB(GL_TEXTURE0_ARB);
  return 0;
}

int KX3DPainterOGL::_SetLightUniforms(KXShaderOGL const& shader, int shadingClass, KX3DMaterial const& material) {
  // The material's diffuse colour, the sun, the openings' light, the
  // ambient light and the contrast, as far as the class's program reads them.
  int const r = (shadingClass / 2) % 4, s = (shadingClass / 8) % 3, l = shadingClass / 48;
  bool const gates = _gateSources.GetCount() > 0;
  bool const lit = _lightningMode == Lit;
  KXUIColor const colour = KXUIColor::FromHSL(material.opacity, material.hue, material.saturation, material.diffusion);
  if (shader.SetUniform(S::Pixel, Name(u"uniCoefDiffusion"), KXFloat(colour.GetRed()) / 255,
                        KXFloat(colour.GetGreen()) / 255, KXFloat(colour.GetBlue()) / 255, material.opacity)) {
    return 1;
  }
  if (!(s == 0 && l == 1)) {
    KXVector3 const sun = Normalised(_view * _sunDirection);
    if (shader.SetUniform(S::Pixel, Name(u"uniViewLightSource"), sun.x, sun.y, sun.z)) return 1;
  }
  if (l == 0 && r >= 2 && _SetGateUniforms(shader, r - 1)) return 1;
  _lightColor = gates ? KXVector3(3 * _sunColor.x, 3 * _sunColor.y, 3 * _sunColor.z) : _sunColor;
  KXFloat const d = gates ? _parameters.radiosityD : 1;
  KXVector3 const ambient(d * _ambientColor.x, d * _ambientColor.y, d * _ambientColor.z);
  if (!(l == 0 && r == 1)) {
    if (lit ? shader.SetUniform(S::Pixel, Name(u"uniAmbientColor"), ambient.x, ambient.y, ambient.z, 1)
            : shader.SetUniform(S::Pixel, Name(u"uniAmbientColor"), 1, 1, 1, 1)) {
      return 1;
    }
  }
  if (shader.SetUniform(S::Pixel, Name(u"uniGamma"), lit ? _parameters.contrast : 1.f)) return 1;
  return lit ? shader.SetUniform(S::Pixel, Name(u"uniLightColor"), _lightColor.x, _lightColor.y, _lightColor.z, 1)
             : shader.SetUniform(S::Pixel, Name(u"uniLightColor"), 0, 0, 0, 1);
}

int KX3DPainterOGL::_SetGateUniforms(KXShaderOGL const& shader, int count) {
  // The light of the room's openings: its colour, and the place (with the
  // area's share of the light) and normal of each of the first `count`.
  KXFloat const radiosityA = _parameters.radiosityA;
  KXFloat const k = radiosityA != 0 ? _parameters.radiosityI / radiosityA : 0;
  if (shader.SetUniform(S::Pixel, Name(u"uniGateColor"), k * _ambientColor.x, k * _ambientColor.y,
                        k * _ambientColor.z, 1)) {
    return 1;
  }
  char16_t const* const positions[2] = {u"uniGatePosition0", u"uniGatePosition1"};
  char16_t const* const normals[2] = {u"uniGateNormal0", u"uniGateNormal1"};
  for (int i = 0; i < count; ++i) {
    KXFloat p[4] = {0, 0, 0, 0};
    KXVector3 n(0, 0, 1);
    if (i < _gateSources.GetCount()) {
      KX3DCellManager::GateSource const& gate = _gateSources[i];
      KXPoint3 const e = _view * gate.centre;
      p[0] = e.x, p[1] = e.y, p[2] = e.z, p[3] = gate.surface * radiosityA;
      n = Normalised(_view * gate.normal);
    }
    if (shader.SetUniform(S::Pixel, Name(positions[i]), p[0], p[1], p[2], p[3]) ||
        shader.SetUniform(S::Pixel, Name(normals[i]), n.x, n.y, n.z)) {
      return 1;
    }
  }
  return 0;
}

int KX3DPainterOGL::_BindMaterialTextures(KXShaderOGL const& shader, int shadingClass, KX3DMaterial const& material) {
  // The diffuse texture, the sun's shadow and the light map, each on the
  // unit of its sampler.
  int const s = (shadingClass / 8) % 3;
  int const flags = _materialFlags < 0 ? 0 : _materialFlags;
  unsigned int unit = 0;
  if (flags & Textured) {
    KXTexture2DOGL const* texture = nullptr;
    if (shader.GetSamplerUnit(S::Pixel, Name(u"uniTexDiffuse"), unit) ||
        _resources.GetOrCreateTexture(material.texture, KXTextureStage::Diffuse, unit, texture) || !texture ||
        texture->BindBegin(unit)) {
      return 1;
    }
  }
  if (_shadowTexture.IsCreated() && s != 0) {
    if (shader.GetSamplerUnit(S::Pixel, Name(u"uniTexShadow"), unit) || _shadowTexture.BindBegin(unit)) return 1;
  }
  if (flags & (LightMapped | LightMappedShadowed)) {
    KXTexture2DOGL const* texture = nullptr;
    if (shader.GetSamplerUnit(S::Pixel, Name(u"uniTexLightMap"), unit) ||
        _resources.GetOrCreateTexture(material.lightMap, KXTextureStage::LightMap, unit, texture) || !texture ||
        texture->BindBegin(unit) || shader.SetUniform(S::Pixel, Name(u"uniLightMapScale"), 1, 1, 1, 1) ||
        shader.SetUniform(S::Pixel, Name(u"uniLightMapOffset"), 0, 0, 0, 0)) {
      return 1;
    }
  }
  return 0;
}

int KX3DPainterOGL::_SetReflectionUniforms(KXShaderOGL const& shader, R<KX3DMaterial> const& materialRef) {
  // The reflection map of the material's surroundings, its strength and
  // its orientation, when the program reads one.
  unsigned int unit = 0;
  if (shader.GetSamplerUnit(S::Pixel, Name(u"uniTexReflection"), unit)) return 0;
  KX3DMaterial const& material = *materialRef.Get();
  KXFloat w = material.reflection;
  if (material.reflection + material.diffusion > 1) w = material.reflection / (material.reflection + material.diffusion);
  int const outside = !_location.GetObject() && !_smallScene;
  KX3DEnvironment::MapSpec const map = KX3DEnvironment::Instance().GetReflectionMap(R<KX3DGeometry>(), materialRef, outside);
  if (!map.name.IsEmpty()) {
    KXTextureCubeOGL const* cube = nullptr;
    if (_resources.GetOrCreateCube(map.name, map.filtered != 0, unit, cube) || !cube || cube->BindBegin(unit)) {
      return 1;
    }
  }
  KXFloat const q = (material.roughness * material.roughness + 0.2f) * w / 0.2f;
  if (shader.SetUniform(S::Pixel, Name(u"uniCoefReflection"), 1.2f * _ambientColor.x * q, 1.2f * _ambientColor.y * q,
                        1.2f * _ambientColor.z * q, 0)) {
    return 1;
  }
  KXTransform3 reflection = _viewToWorld * map.orientation;
  if (_mirroredView) {
    KXTransform3 z;
    z.m[10] = -1;
    reflection = reflection * z;
  }
  return shader.SetUniform(S::Vertex, Name(u"uniReflectionMatrix"), reflection);
}

int KX3DPainterOGL::_SetRadiosity(int, R<KX3DTexture> const& map, KXTransform3 const& transform, KXFloat scale) {
  KXShaderOGL const* shader = KXShaderOGL::_shaderCurrent;
  if (!shader) return 1;
  unsigned int unit = 0;
  KXTexture2DOGL const* texture = nullptr;
  if (shader->GetSamplerUnit(S::Pixel, Name(u"uniTexRadiosity"), unit) ||
      _resources.GetOrCreateTexture(map, KXTextureStage::Radiosity, unit, texture) || !texture ||
      texture->BindBegin(unit)) {
    return 1;
  }
  KXFloat const s = 0.4f * scale;
  KXVector3 const& light = _lightColor;
  if (shader->SetUniform(S::Vertex, Name(u"uniLocalToRadiosityMatrix"), _local * transform) ||
      shader->SetUniform(S::Pixel, Name(u"uniCoefRadiosity"), s * light.x, s * light.y, s * light.z, 1) ||
      shader->SetUniform(S::Pixel, Name(u"uniCoefRadiosity2"), 0.8f * _ambientColor.x - 0.2f * light.x,
                         0.8f * _ambientColor.y - 0.2f * light.y, 0.8f * _ambientColor.z - 0.2f * light.z, 1)) {
    return 1;
  }
  KXOGL().glActiveTextureARB(GL_TEXTURE0_ARB);
  return 0;
}

int KX3DPainterOGL::Draw3DGeometry(R<KX3DGeometry> const& geometry, KXTransform3 const* transform) {
  KXTransform3 const kept = _local;
  if (transform && _SetMatrix(*transform)) return 1;
  int result = 0;
  KXVertexBufferGPUOGL const* buffer = nullptr;
  if (!geometry.Get() || _resources.GetOrCreateVertexBuffer(KXGeometryKey(geometry, _material), buffer)) {
    result = geometry.Get() ? 1 : 0;
  } else if (buffer && buffer->IsCreated()) {
    int const p = (_invertedLocal + _mirroredView) % 2;
    GLenum const normal = p ? GL_CW : GL_CCW, reversed = p ? GL_CCW : GL_CW;
    if (_cullingOverride == 2) {
      glDisable(GL_CULL_FACE);
      result = buffer->Draw();
    } else if (geometry->flags & KX3DObject::Solid) {
      glEnable(GL_CULL_FACE);
      glFrontFace(normal);
      result = buffer->Draw();
    } else {
      // Two-sided: the back faces with inverted normals, then the front.
      glEnable(GL_CULL_FACE);
      R<KX3DMaterial> const material = _material;
      for (int side = 0; side < 2 && !result; ++side) {
        glFrontFace(side == 0 ? reversed : normal);
        if (_materialFlags != -1 && material.Get()) {
          int const shadingClass = _GetShaderClass(_materialFlags) + (side == 0 ? 24 : 0);
          result = _StartMaterialWithShadingClass(shadingClass) || _SetMaterialWithShadingClass(shadingClass, material) ||
                   _SetMatrix(_local);
        }
        if (!result) result = buffer->Draw();
      }
    }
  }
  glEnable(GL_CULL_FACE);
  glFrontFace(GL_CCW);
  if (transform && _SetMatrix(kept)) return 1;
  return result;
}

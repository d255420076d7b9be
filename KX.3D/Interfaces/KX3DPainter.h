#pragma once
// KX3DPainter: the abstract real-time 3D painter through which every view,
// thumbnail and offscreen image draws a scene, and through which
// self-painting scene objects draw themselves (KX3DObjectPainted::Paint).
// The implementations (OpenGL with and without shaders, the software
// rasterizer) live with the rendering code; this declaration holds what the
// scene graph draws with: the current material, the depth and lighting
// modes, the immediate drawing calls, the material shader, the sun
// direction and the performance level.

#include "KXEventSource.h"
#include "KXPoint3.h"
#include "KXTransform3.h"
#include "KXVector3.h"

class KX3DGeometry;
class KX3DMaterial;
class KX3DMaterialShader;

/// The drawing pass a painter runs; the scene index stores it in the
/// material shader, whose kinds may draw differently per pass.
enum DrawPass : KXInteger {
  DrawPassCamera = 1,      // normal drawing, seen from the camera
  DrawPassSunCasters = 3,  // the shadow casters, seen from the sun (its depth map)
};

class KX3DPainter : public KXEventSource {
  KX_DECLARE_TYPE()

 public:
  /// Depth handling of what is drawn next.
  enum ZMode : KXInteger {
    ZTestWrite = 0,  // depth test and depth write
    ZTest = 1,       // depth test without depth write
    ZNone = 2,       // neither
  };
  /// 0 unlit: surfaces show their material colour; 1 lit: the material
  /// colour times the sun colour and the cosine to the sun, plus ambient.
  enum LightningMode : KXInteger { Unlit = 0, Lit = 1 };

  /// A vertex of an immediate fan: position, normal, texture coordinates.
  struct TexturedVertex {
    KXFloat x = 0, y = 0, z = 0;
    KXFloat nx = 0, ny = 0, nz = 0;
    KXFloat u = 0, v = 0;
  };

  KX3DPainter() = default;
  ~KX3DPainter() override;

  /// The material of the following immediate draw calls: 0 or 1.
  [[nodiscard]] virtual int SetMaterial(R<KX3DMaterial> const& material) = 0;
  /// The current material.
  virtual R<KX3DMaterial> GetMaterial() = 0;
  /// Applies at once to the following draw calls; returns the previous mode.
  virtual ZMode SetZMode(ZMode mode) = 0;
  /// Draws count points as one connected line with the current material,
  /// under the transform when it is not null: 0 or 1.
  [[nodiscard]] virtual int Draw3DPolyline(KXPoint3 const* points, int count, KXTransform3 const* transform) = 0;
  /// Draws a fan of triangleCount triangles over triangleCount + 2 vertices:
  /// 0 or 1.
  [[nodiscard]] virtual int Draw3DFan(TexturedVertex const* vertices, int triangleCount,
                                      KXTransform3 const* transform) = 0;
  /// Draws a scene geometry (the painter may cache its drawable form keyed
  /// by the geometry): 0 or 1.
  [[nodiscard]] virtual int Draw3DGeometry(R<KX3DGeometry> const& geometry, KXTransform3 const* transform) = 0;
  /// A performance level: above 99, the costly painted environment objects
  /// (outdoor ground, environment cube) do not paint themselves. The base
  /// answers 0.
  virtual int GetPerformanceFilter();

  /// The material shader consulted while drawing (not owned).
  void SetMaterialShader(R<KX3DMaterialShader> const& shader) { _materialShader = shader; }
  /// The sun direction, from the sun towards the scene (z negative while the
  /// sun is up).
  KXVector3 GetSunLight() const { return _sunDirection; }
  LightningMode GetLightningMode() const { return _lightningMode; }
  void SetLightningMode(LightningMode mode) { _lightningMode = mode; }

 protected:
  R<KX3DMaterialShader> _materialShader;
  KXVector3 _sunDirection;
  LightningMode _lightningMode = Lit;
};

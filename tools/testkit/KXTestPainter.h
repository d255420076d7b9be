#pragma once
// KXTestNullPainter: a 3D painter that draws nothing. Every operation a
// painter must provide succeeds and does nothing (the mode setters return
// the mode set before), so that tests and kxprobe can derive painters that
// record only the calls they look at.

#include "KX3DPainter.h"
#include "KX3DMaterial.h"

class KXTestNullPainter : public KX3DPainter {
 public:
  int Init(KXPlatView*) override { return 0; }
  int Init(R<KXUIImageData> const&) override { return 0; }
  void SetAntiAliasing(AntiAliasing) override {}
  CullingMode SetCullingMode(CullingMode mode) override { return Swap(_culling, mode); }
  RenderMode SetRenderMode(RenderMode mode) override { return Swap(_renderMode, mode); }
  ZMode SetZMode(ZMode mode) override { return Swap(_zMode, mode); }
  void SetLoadingPolicy(LoadingPolicy) override {}
  void SetShadow(Shadow) override {}
  int GetShadow() override { return 1; }
  void InvalidateShadow() override {}
  int SetMaterial(R<KX3DMaterial> const& material) override {
    _material = material;
    return 0;
  }
  R<KX3DMaterial> GetMaterial() override { return _material; }
  void SetMirror(KXPlane const&) override {}
  void SetClipping(KXTList<KXPlane> const&, KXFloat) override {}
  int Draw3DPolyline(KXPoint3 const*, int, KXTransform3 const*) override { return 0; }
  int Draw3DFan(TexturedVertex const*, int, KXTransform3 const*) override { return 0; }
  using KX3DPainter::Draw3DGeometryOnce;
  int Draw3DGeometryOnce(KX3DGeometryVisu const&, KXTransform3 const*) override { return 0; }
  int Draw3DGeometry(R<KX3DGeometry> const&, KXTransform3 const*) override { return 0; }
  int Draw3D(int, R<KX3DScene> const&, KXTList<R<KX3DObject>> const&, KXFloat, R<KXObject> const&) override {
    return 0;
  }
  int BeginScene() override { return 0; }
  int Clear3D() override { return 0; }
  int EndScene(Effect, KXTList<Widget> const&, KX3DViewpoint const&) override { return 0; }
  void FlushCache() override {}
  R<KXUIPainter> GetFontRendering() override { return R<KXUIPainter>(); }
  KXPoint2 Project(KXPoint3 const&, KXFloat*) const override { return KXPoint2(); }

 protected:
  template <class T>
  static T Swap(T& slot, T mode) {
    T const before = slot;
    slot = mode;
    return before;
  }
  CullingMode _culling = CullNone;
  RenderMode _renderMode = RenderFilled;
  ZMode _zMode = ZTestWrite;
  R<KX3DMaterial> _material;
};

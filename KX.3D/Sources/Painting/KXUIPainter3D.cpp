#include "KXUIPainter3D.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "KX3DGeometryVisu.h"
#include "KX3DPainter.h"
#include "KX3DTexture.h"
#include "KXError.h"
#include "KXUIImage.h"
#include "KXUIImageData.h"
#include "KXUIPainterGDI_Quartz.h"

KX_DEFINE_TYPE(KXUIPainter3D, KXUIPainter)

namespace {

/// Fans and polygons up to this many points are built on the stack.
constexpr int kStackPoints = 256;

/// Shared for the life of the program (main thread only, as all painting).
KX3DMaterial& BlankMaterial() {
  static auto* material = new KX3DMaterial;
  return *material;
}

KXUIImage& TextImage() {
  static auto* image = new KXUIImage;
  return *image;
}

KXUIPainterGDI_Quartz& Measurer() {
  static auto* painter = new KXUIPainterGDI_Quartz;
  return *painter;
}

void SetHSL(KX3DMaterial& material, KXUIColor const& color) {
  color.GetHSL(material.opacity, material.hue, material.saturation, material.diffusion);
}

KX3DPainter::TexturedVertex Vertex(KXPoint3 const& p, KXVector3 const& n, KXFloat u = 0, KXFloat v = 0) {
  KX3DPainter::TexturedVertex out;
  out.x = p.x;
  out.y = p.y;
  out.z = p.z;
  out.nx = n.x;
  out.ny = n.y;
  out.nz = n.z;
  out.u = u;
  out.v = v;
  return out;
}

}  // namespace

KXUIPainter3D::KXUIPainter3D(KX3DPainter& painter) : _painter(painter) {
  _painter.SetLightningMode(KX3DPainter::Unlit);
  (void)_painter.SetZMode(KX3DPainter::ZNone);
}

KXUIPainter3D::~KXUIPainter3D() = default;

R<KXUIPainter> KXUIPainter3D::GetFontRendering() { return R<KXUIPainter>(&Measurer()); }

KXPoint3 KXUIPainter3D::Lift(KXPoint2 const& point) const { return _matrix3D * KXPoint3(point.x, point.y, 0); }

void KXUIPainter3D::GetTextSize(KXUIFont const& font, KXString const& text, KXVector2& size) {
  Measurer().GetTextSize(font, text, size);
}

void KXUIPainter3D::SetColor(KXUIColor const& color) {
  SetHSL(_colorMaterial, color);
  (void)_painter.SetMaterial(R<KX3DMaterial>(&BlankMaterial()));
  (void)_painter.SetMaterial(R<KX3DMaterial>(&_colorMaterial));
  _gradientRect = KXRect(1, 1, -1, -1);
}

void KXUIPainter3D::SetGradient(KXRect const& rect, KXUIColor const& first, KXUIColor const& second) {
  SetColor(first);
  _gradientRect = rect;
  SetHSL(_gradientMaterial, second);
}

void KXUIPainter3D::_Fan(KXPoint2 const* points, int count, KXVector3 const& normal) {
  KX3DPainter::TexturedVertex onStack[kStackPoints];
  std::vector<KX3DPainter::TexturedVertex> onHeap;
  KX3DPainter::TexturedVertex* vertices = onStack;
  if (count > kStackPoints) {
    onHeap.resize(static_cast<size_t>(count));
    vertices = onHeap.data();
  }
  for (int i = 0; i < count; ++i) vertices[i] = Vertex(Lift(points[i]), normal);
  (void)_painter.Draw3DFan(vertices, count - 2, nullptr);
}

void KXUIPainter3D::FillRect(KXRect const& rect) {
  KXPoint2 const corners[4] = {KXPoint2(rect.left, rect.top), KXPoint2(rect.left, rect.bottom),
                               KXPoint2(rect.right, rect.bottom), KXPoint2(rect.right, rect.top)};
  (void)_painter.SetMaterial(R<KX3DMaterial>(&_colorMaterial));
  _Fan(corners, 4, KXVector3(0, 0, 1));
}

void KXUIPainter3D::DrawRect(KXRect const& rect) {
  KXPoint3 const points[5] = {Lift(KXPoint2(rect.left, rect.top)), Lift(KXPoint2(rect.left, rect.bottom)),
                              Lift(KXPoint2(rect.right, rect.bottom)), Lift(KXPoint2(rect.right, rect.top)),
                              Lift(KXPoint2(rect.left, rect.top))};
  (void)_painter.SetMaterial(R<KX3DMaterial>(&_colorMaterial));
  (void)_painter.Draw3DPolyline(points, 5, nullptr);
}

void KXUIPainter3D::DrawText(KXString const& text, KXRect const& rect, int attachment, int wrap) {
  if (text.IsEmpty() || rect.left > rect.right || rect.top > rect.bottom) return;
  KXUIImage& image = TextImage();
  if (image.Create(KXVector2(rect.right - rect.left, rect.bottom - rect.top))) {
    // A rectangle less than a pixel wide or high: an empty image, nothing shown.
    KXError::GetLastError().Clear();
    return;
  }
  {
    KXUIPainterGDI_Quartz raster{R<KXUIImage>(&image)};
    // Premultiplied transparent: colour and opacity 0.
    raster.Clear(KXUIColor(0u));
    raster.SetFont(_font);
    raster.SetColor(_colorMaterial.GetDiffuseColor());
    raster.SetClearTypeEnable(0);
    KXVector2 const size = image.GetSize();
    raster.DrawText(text, KXRect(0, 0, size.x, size.y), attachment, wrap);
  }
  DrawImage(R<KXUIImage>(&image), KXPoint2(rect.left, rect.top));
}

void KXUIPainter3D::DrawImage(R<KXUIImage> const& image, KXPoint2 const& point) {
  if (!image) return;
  KXVector2 const size = image->GetSize();
  DrawImage(image, KXRect(0, 0, size.x, size.y), KXRect(point.x, point.y, point.x + size.x, point.y + size.y),
            ScalePlain);
}

void KXUIPainter3D::DrawImage(R<KXUIImage> const& image, KXRect const& source, KXRect const& target, ScaleMode) {
  if (!image) return;
  KXVector2 const size = image->GetSize();
  if (size.x <= 0 || size.y <= 0) return;
  KXFloat const left = source.left / size.x, top = source.top / size.y;
  KXFloat const right = source.right / size.x, bottom = source.bottom / size.y;
  KXVector3 const normal(0, 0, 1);
  KX3DPainter::TexturedVertex const vertices[4] = {
      Vertex(Lift(KXPoint2(target.left - 0.5f, target.top - 0.5f)), normal, left, top),
      Vertex(Lift(KXPoint2(target.left - 0.5f, target.bottom - 0.5f)), normal, left, bottom),
      Vertex(Lift(KXPoint2(target.right - 0.5f, target.bottom - 0.5f)), normal, right, bottom),
      Vertex(Lift(KXPoint2(target.right - 0.5f, target.top - 0.5f)), normal, right, top)};

  R<KX3DMaterial> const previous = _painter.GetMaterial();
  KX3DMaterial textured;
  textured.diffusion = 1;
  textured.textureOperator.scaleX = 1;
  textured.textureOperator.scaleY = 1;
  textured.texture = new KX3DTexture(*image);
  KX3DMaterial blank;
  (void)_painter.SetMaterial(R<KX3DMaterial>(&blank));
  (void)_painter.SetMaterial(R<KX3DMaterial>(&textured));
  (void)_painter.Draw3DFan(vertices, 2, nullptr);
  (void)_painter.SetMaterial(previous);
}

void KXUIPainter3D::DrawLine(KXPoint2 const& from, KXPoint2 const& to, KXFloat width) {
  KXPoint2 const points[2] = {from, to};
  DrawPolyline(points, 2, width);
}

void KXUIPainter3D::DrawPolyline(KXPoint2 const* points, int count, KXFloat) {
  for (int i = 0; i + 1 < count; ++i) {
    KXPoint3 const segment[2] = {Lift(points[i]), Lift(points[i + 1])};
    (void)_painter.Draw3DPolyline(segment, 2, nullptr);
  }
}

void KXUIPainter3D::FillPolyline(KXPoint2 const* points, int count) {
  if (count < 3) return;
  _Fan(points, count, _matrix3D * KXVector3(0, 0, 1));
}

void KXUIPainter3D::FillTriangles(KXPoint2 const* points, int const* indices, int count) {
  if (count <= 0) return;
  int largest = -1;
  for (int i = 0; i < 3 * count; ++i) {
    if (indices[i] < 0) return;  // no such point
    largest = std::max(largest, indices[i]);
  }
  KX3DGeometryVisu mesh;
  KXVector3 const normal = _matrix3D * KXVector3(0, 0, 1);
  for (int i = 0; i <= largest; ++i) {
    KX3DGeometryVisu::Vertex vertex;
    vertex.position = Lift(points[i]);
    vertex.normal = normal;
    mesh.vertices.Add(vertex);
  }
  for (int i = 0; i < 3 * count; ++i) mesh.indices.Add(indices[i]);
  mesh.triangleCount = count;
  (void)_painter.Draw3DGeometryOnce(mesh, nullptr);
}

void KXUIPainter3D::FillGrandientVertical(KXRect const& rect, KXUIColor const& top, KXUIColor const& bottom) {
  KXUIImageData pixels;
  if (pixels.Create(2, 2)) {
    KXError::GetLastError().Clear();
    return;
  }
  KXUIColor* p = pixels.GetPixels();
  p[0] = p[1] = top;
  p[2] = p[3] = bottom;
  KXUIImage image;
  if (image.SetImageData(pixels)) {
    KXError::GetLastError().Clear();
    return;
  }
  DrawImage(R<KXUIImage>(&image), KXRect(0, 0, 2, 2), rect, ScaleSmooth);
}

KXVector2 KXUIPainter3D::GetPixelRatio(KXPoint2 const& point) {
  KXPoint2 const origin = _painter.Project(Lift(point), nullptr);
  KXPoint2 const alongX = _painter.Project(Lift(KXPoint2(point.x + 1, point.y)), nullptr);
  KXPoint2 const alongY = _painter.Project(Lift(KXPoint2(point.x, point.y + 1)), nullptr);
  KXFloat const dx = std::hypot(alongX.x - origin.x, alongX.y - origin.y);
  KXFloat const dy = std::hypot(alongY.x - origin.x, alongY.y - origin.y);
  return KXVector2(1 / dx, 1 / dy);
}

int KXUIPainter3D::ApplyMatrix(KXTransform2 const& matrix) {
  _matrix2D = matrix;
  KXTransform3 lifted;
  lifted.m[0] = matrix.m[0];
  lifted.m[1] = matrix.m[1];
  lifted.m[4] = matrix.m[3];
  lifted.m[5] = matrix.m[4];
  lifted.m[12] = matrix.m[6];
  lifted.m[13] = matrix.m[7];
  _matrix3D = lifted;
  return 0;
}

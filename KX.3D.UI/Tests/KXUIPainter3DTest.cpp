// The 2D painter over a 3D painter: the same 2D calls drawn on the software
// painter (seen from a camera that maps the plane z = 0 one to one onto the
// pixels, y down) and on the raster 2D painter give the same pictures, edge
// pixels aside; and what the 3D painter receives (modes, materials, vertex
// counts) for the cases where nothing or little is drawn.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "KX3DGroup.h"
#include "KX3DObjectPainted.h"
#include "KX3DPainterSoft.h"
#include "KX3DScene.h"
#include "KXTestPainter.h"
#include "KXUIImage.h"
#include "KXUIImageData.h"
#include "KXUIPainter3D.h"
#include "KXUIPainterGDI_Quartz.h"

namespace {

constexpr int kW = 96, kH = 64;

// A painted object that runs the drawing through a KXUIPainter3D.
class Drawing : public KX3DObjectPainted {
 public:
  std::function<void(KXUIPainter&)> draw;
  int Paint(KX3DPainter& painter) override {
    KXUIPainter3D p(painter);
    draw(p);
    return 0;
  }
};

void On3D(std::function<void(KXUIPainter&)> const& draw, KXUIImageData& out) {
  Drawing drawing;
  drawing.draw = draw;
  drawing.sphere = KXSphere(60, KXPoint3(kW / 2.0f, kH / 2.0f, 0));
  KX3DGroup root;
  root.children.Add(KX3DReference(R<KX3DObject>(&drawing)));
  root.sphere = drawing.sphere;
  KX3DScene scene;
  scene.SetObject(R<KX3DObject>(&root));
  // From below the plane, looking up with -y up: x to the right and y down
  // on the screen, at the distance where one unit is one pixel.
  KXFloat const distance = (kH / 2.0f) / std::tan(scene.viewpoint.fov / 2);
  scene.viewpoint.eye = KXPoint3(kW / 2.0f, kH / 2.0f, -distance);
  scene.viewpoint.SetSight(KXVector3(0, 0, 1));
  scene.viewpoint.up = KXVector3(0, -1, 0);
  KX3DPainterSoft painter;
  EXPECT_EQ(painter.SetSurface(KXVector2(kW, kH)), 0);
  (void)painter.SetViewport(KX3DViewport::Whole(kW, kH));
  painter.SetBackground(KXUIColor(0xFFFFFFFFu));
  // The frame's contrast curve would darken every colour: compare the
  // drawings themselves.
  KX3DPainter::RenderingParameters flat;
  flat.contrast = 1;
  painter.SetRenderingParameters(flat);
  EXPECT_EQ(painter.Draw3D(0, R<KX3DScene>(&scene), {}, 0, R<KXObject>()), 0);
  EXPECT_EQ(out.Create(painter.GetFrameBuffer()), 0);
  scene.SetObject(R<KX3DObject>());
}

void OnCairo(std::function<void(KXUIPainter&)> const& draw, KXUIImageData& out) {
  KXUIImage image;
  EXPECT_EQ(image.Create(KXVector2(kW, kH)), 0);
  {
    KXUIPainterGDI_Quartz p{R<KXUIImage>(&image)};
    p.Clear(KXUIColor(0xFFFFFFFFu));
    draw(p);
  }
  EXPECT_EQ(image.GetImageData(out), 0);
}

int Channel(uint32_t c, int shift) { return int((c >> shift) & 0xFF); }

// Pixels whose 3 x 3 neighbourhood is uniform in the Cairo picture must
// match within the tolerance; returns how many were compared and how many
// differed.
void Compare(KXUIImageData const& ours, KXUIImageData const& cairo, int tolerance, int& compared, int& differing,
             std::string& first) {
  compared = differing = 0;
  for (int y = 1; y + 1 < kH; ++y)
    for (int x = 1; x + 1 < kW; ++x) {
      uint32_t const c = cairo.GetPixels()[y * kW + x].value;
      bool uniform = true;
      for (int dy = -1; dy <= 1 && uniform; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
          if (cairo.GetPixels()[(y + dy) * kW + x + dx].value != c) uniform = false;
      if (!uniform) continue;
      ++compared;
      uint32_t const o = ours.GetPixels()[y * kW + x].value;
      for (int shift : {0, 8, 16})
        if (std::abs(Channel(o, shift) - Channel(c, shift)) > tolerance) {
          if (!differing++) {
            char text[96];
            std::snprintf(text, sizeof text, "(%d, %d) ours %08x, Cairo's %08x", x, y, o, c);
            first = text;
          }
          break;
        }
    }
}

}  // namespace

TEST(KXUIPainter3DTest, DrawsAsTheRasterPainterDoes) {
  KXUIImage picture;
  {
    KXUIImageData pixels;
    ASSERT_EQ(pixels.Create(16, 8), 0);
    for (int i = 0; i < 16 * 8; ++i) pixels.GetPixels()[i] = KXUIColor(i % 16 < 8 ? 0xFF2060E0u : 0xFFE0A020u);
    ASSERT_EQ(picture.SetImageData(pixels), 0);
  }
  KXPoint2 const triangle[3] = {KXPoint2(10, 10), KXPoint2(60, 14), KXPoint2(24, 50)};
  KXPoint2 const two[2] = {KXPoint2(70, 5), KXPoint2(90, 40)};
  KXPoint2 const zigzag[4] = {KXPoint2(66, 50), KXPoint2(76, 58), KXPoint2(86, 50), KXPoint2(94, 58)};
  struct Case {
    char const* name;
    std::function<void(KXUIPainter&)> draw;
  } const cases[] = {
      {"FillRect",
       [](KXUIPainter& p) {
         p.SetColor(KXUIColor(0xFFD02020u));
         p.FillRect(KXRect(8, 6, 70, 40));
       }},
      {"FillRect under a matrix",
       [](KXUIPainter& p) {
         KXTransform2 m;
         m.m[0] = 2;
         m.m[4] = 1.5f;
         m.m[6] = 10;
         m.m[7] = 4;
         ASSERT_EQ(p.ApplyMatrix(m), 0);
         p.SetColor(KXUIColor(0xFF20A040u));
         p.FillRect(KXRect(4, 4, 30, 30));
       }},
      {"FillPolyline of 3 points, then of 2",
       [&](KXUIPainter& p) {
         p.SetColor(KXUIColor(0xFF3040C0u));
         p.FillPolyline(triangle, 3);
         p.SetColor(KXUIColor(0xFFC03040u));
         p.FillPolyline(two, 2);
       }},
      {"DrawPolyline",
       [&](KXUIPainter& p) {
         p.SetColor(KXUIColor(0xFF000000u));
         p.DrawPolyline(zigzag, 4, 1);
         p.DrawPolyline(zigzag, 1, 1);
       }},
      {"DrawImage",
       [&](KXUIPainter& p) {
         p.SetColor(KXUIColor(0xFF808080u));
         p.FillRect(KXRect(0, 0, 20, 20));
         p.DrawImage(R<KXUIImage>(&picture), KXRect(0, 0, 16, 8), KXRect(30, 20, 78, 44), KXUIPainter::ScalePlain);
         // The material is back: this fills in grey.
         p.FillRect(KXRect(80, 50, 94, 62));
       }},
      {"DrawText",
       [](KXUIPainter& p) {
         KXUIFont font;
         font.family = KXString(u"DejaVu Sans");
         font.size = 18;
         p.SetFont(font);
         p.SetColor(KXUIColor(0xFF101080u));
         p.DrawText(KXString(u"Kx 42"), KXRect(4, 4, 92, 60), KXRect::kLeft | KXRect::kTop, 0);
       }},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    KXUIImageData ours, cairo;
    On3D(c.draw, ours);
    OnCairo(c.draw, cairo);
    ASSERT_EQ(ours.GetWidth(), kW);
    ASSERT_EQ(cairo.GetWidth(), kW);
    int compared = 0, differing = 0;
    std::string first;
    Compare(ours, cairo, 12, compared, differing, first);
    EXPECT_GT(compared, kW * kH / 4);
    EXPECT_LE(differing, compared / 100) << differing << " of " << compared << " differ, first " << first;
    // Something was drawn, not only the background.
    int drawn = 0;
    for (int i = 0; i < kW * kH; ++i) drawn += (ours.GetPixels()[i].value & 0xFFFFFFu) != 0xFFFFFFu;
    EXPECT_GT(drawn, 10);
  }
}

namespace {

// Records what the 2D painter asks of the 3D painter.
class RecordingPainter : public KXTestNullPainter {
 public:
  std::vector<int> fans;        // triangle count of each fan
  int lines = 0;                // 2-point polylines
  std::vector<int> polylines;   // point count of the others
  int meshes = 0;
  std::vector<KX3DMaterial*> materials;
  int Draw3DFan(TexturedVertex const*, int count, KXTransform3 const*) override {
    fans.push_back(count);
    return 0;
  }
  int Draw3DPolyline(KXPoint3 const*, int count, KXTransform3 const*) override {
    if (count == 2) ++lines;
    else polylines.push_back(count);
    return 0;
  }
  using KXTestNullPainter::Draw3DGeometryOnce;
  int Draw3DGeometryOnce(KX3DGeometryVisu const& mesh, KXTransform3 const*) override {
    meshes += mesh.triangleCount;
    return 0;
  }
  int SetMaterial(R<KX3DMaterial> const& material) override {
    materials.push_back(material.Get());
    return KXTestNullPainter::SetMaterial(material);
  }
  ZMode GetZMode() const { return _zMode; }
};

}  // namespace

TEST(KXUIPainter3DTest, WhatTheThreeDPainterReceives) {
  RecordingPainter painter;
  painter.SetLightningMode(KX3DPainter::Lit);
  KXUIPainter3D p(painter);
  EXPECT_EQ(painter.GetLightningMode(), KX3DPainter::Unlit);
  EXPECT_EQ(painter.GetZMode(), KX3DPainter::ZNone);

  // SetColor gives a blank material, then the colour one; a gradient keeps
  // its rectangle and second colour until the next SetColor, and fills use
  // the first colour.
  p.SetGradient(KXRect(0, 0, 10, 10), KXUIColor(0xFFFF0000u), KXUIColor(0xFF0000FFu));
  ASSERT_EQ(painter.materials.size(), 2u);
  EXPECT_NE(painter.materials[0], painter.materials[1]);
  EXPECT_EQ(painter.materials[1], &p.GetColorMaterial());
  EXPECT_NEAR(p.GetColorMaterial().hue, 0, 1e-3);
  EXPECT_NEAR(p.GetGradientMaterial().hue, 240, 1e-3);
  EXPECT_EQ(p.GetGradientRect().right, 10);
  p.FillRect(KXRect(0, 0, 4, 4));
  EXPECT_EQ(painter.GetMaterial().Get(), &p.GetColorMaterial());
  p.SetColor(KXUIColor(0xFF00FF00u));
  EXPECT_GT(p.GetGradientRect().left, p.GetGradientRect().right) << "emptied";

  // Fans and lines: 2 points fill nothing, 3 points one triangle; a
  // polyline of n points is n - 1 lines, one point none.
  painter.fans.clear();
  KXPoint2 const pts[5] = {KXPoint2(0, 0), KXPoint2(4, 0), KXPoint2(4, 4), KXPoint2(2, 6), KXPoint2(0, 4)};
  p.FillPolyline(pts, 2);
  p.FillPolyline(pts, 3);
  p.FillPolyline(pts, 5);
  EXPECT_EQ(painter.fans, (std::vector<int>{1, 3}));
  p.DrawPolyline(pts, 1, 1);
  p.DrawPolyline(pts, 5, 1);
  p.DrawLine(pts[0], pts[1], 1);
  EXPECT_EQ(painter.lines, 5);
  p.DrawRect(KXRect(0, 0, 3, 3));
  EXPECT_EQ(painter.polylines, (std::vector<int>{5}));
  int const indices[6] = {0, 1, 2, 0, 2, 4};
  p.FillTriangles(pts, indices, 2);
  EXPECT_EQ(painter.meshes, 2);

  // A long polygon goes beyond the stack buffer.
  std::vector<KXPoint2> ring;
  for (int i = 0; i < 400; ++i)
    ring.emplace_back(100 * std::cos(i * 0.0157f), 100 * std::sin(i * 0.0157f));
  p.FillPolyline(ring.data(), 400);
  EXPECT_EQ(painter.fans.back(), 398);

  // Texts and images: nothing for an empty text or an inverted rectangle;
  // an image leaves the material as it was.
  painter.fans.clear();
  p.DrawText(KXString(), KXRect(0, 0, 50, 20), 0, 0);
  p.DrawText(KXString(u"x"), KXRect(50, 0, 10, 20), 0, 0);
  p.DrawImage(R<KXUIImage>(), KXPoint2(0, 0));
  EXPECT_TRUE(painter.fans.empty());
  KXUIImage image;
  ASSERT_EQ(image.Create(KXVector2(4, 4)), 0);
  R<KX3DMaterial> const before = painter.GetMaterial();
  p.DrawImage(R<KXUIImage>(&image), KXPoint2(1, 1));
  EXPECT_EQ(painter.fans, (std::vector<int>{2}));
  EXPECT_EQ(painter.GetMaterial().Get(), before.Get());
  p.DrawText(KXString(u"x"), KXRect(0, 0, 30, 20), 0, 0);
  EXPECT_EQ(painter.fans.size(), 2u);
  EXPECT_EQ(painter.GetMaterial().Get(), before.Get());

  // Clipping is accepted and does nothing; the matrix lifts to 3D.
  EXPECT_EQ(p.ApplyClipping(KXRect(0, 0, 1, 1)), 0);
  EXPECT_EQ(p.ApplyClippingNone(), 0);
  KXTransform2 m;
  m.m[0] = 0;
  m.m[1] = 1;
  m.m[3] = -1;
  m.m[4] = 0;
  m.m[6] = 5;
  m.m[7] = 7;
  ASSERT_EQ(p.ApplyMatrix(m), 0);
  KXPoint3 const q = p.Lift(KXPoint2(2, 3));
  EXPECT_FLOAT_EQ(q.x, 0 * 2 + -1 * 3 + 5);
  EXPECT_FLOAT_EQ(q.y, 1 * 2 + 0 * 3 + 7);
  EXPECT_FLOAT_EQ(q.z, 0);
  EXPECT_NE(KXUIPainter3D::GetFontRendering().Get(), nullptr);
}

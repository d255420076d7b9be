// The software painter: bindings and frames (a view's bitmap, a buffer, a
// bare surface), overlay composition with its cached pictures, the caches
// and their events, the scene pass (coverage against a numpy ray cast, the
// near plane, clipping planes, mirrored solids, outlines) and the quality
// frames (sample order, sun shadows, interruption).

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "KX3DEvents.h"
#include "KX3DGeometry.h"
#include "KX3DGeometryModel.h"
#include "KX3DGroup.h"
#include "KX3DMaterial.h"
#include "KX3DOverlay.h"
#include "KX3DPainterSoft.h"
#include "KX3DScene.h"
#include "KX3DTexture.h"
#include "KXFactories.h"
#include "KXPlatBitmap.h"
#include "KXPlatCanvas.h"
#include "KXPlatView.h"
#include "KXPythonOracle.h"
#include "KXTestErrors.h"
#include "KXTestRayCast.h"
#include "KXTestScenes.h"
#include "KXSelectionSet.h"
#include "KXUIPainterGDI_Quartz.h"

namespace {

uint32_t const kWhite = 0xFFFFFFFFu;

// An overlay of a fixed rectangle that fills it (or a smaller inner part)
// with one colour and counts its paints.
class TestOverlay : public KX3DOverlay {
 public:
  KXRect pos{0, 0, 4, 4};
  KXUIColor colour{0xFF0000FFu};
  int paints = 0;
  // Paints an anti-aliased triangle instead of filling the rectangle.
  bool triangle = false;
  KXRect GetPos() const override { return pos; }
  void Paint(KXUIPainter& painter) override {
    ++paints;
    painter.SetColor(colour);
    if (triangle) {
      KXPoint2 const points[3] = {KXPoint2(0.3f, 0.2f), KXPoint2(9.7f, 1.6f), KXPoint2(2.4f, 7.9f)};
      painter.FillPolyline(points, 3);
    } else {
      painter.FillRect(KXRect(0, 0, pos.right - pos.left, pos.bottom - pos.top));
    }
  }
};

KX3DPainter::Widget WidgetOf(TestOverlay& overlay, KXFloat opacity = 1) {
  KX3DPainter::Widget w;
  w.overlay = R<KXObject>(&overlay);
  w.opacity = opacity;
  return w;
}

// A painter bound to a buffer of w x h with a white background.
struct BufferPainter {
  KXUIImageData buffer;
  KX3DPainterSoft painter;
  BufferPainter(int w, int h) {
    EXPECT_EQ(buffer.Create(w, h), 0);
    (void)buffer.Fill(KXUIColor(0));
    EXPECT_EQ(painter.Init(R<KXUIImageData>(&buffer)), 0);
    painter.SetBackground(KXUIColor(kWhite));
    (void)painter.SetViewport(KX3DViewport::Whole(KXFloat(w), KXFloat(h)));
  }
  int Frame(KXTList<KX3DPainter::Widget> const& widgets = {}) {
    if (painter.BeginScene()) return 1;
    if (painter.Clear3D()) return 1;
    return painter.EndScene(KX3DPainter::EffectNone, widgets, KX3DViewpoint());
  }
};

// ---- Bindings and frames.

TEST(KX3DPainterSoftTest, RegisteredUnderItsName) {
  std::unique_ptr<KX3DPainter> made(KX3DPainterFactory(KXString(u"KX3DPainterSoft")));
  ASSERT_NE(made, nullptr);
  EXPECT_NE(dynamic_cast<KX3DPainterSoft*>(made.get()), nullptr);
  EXPECT_EQ(made->GetQualityLevels(), 2);
  KX3DPainter::QualityLevel level;
  (void)made->GetQualityLevel(2, level);
  EXPECT_FLOAT_EQ(level.delay, 0.1f);
  EXPECT_EQ(level.background, 1);
  (void)made->GetQualityLevel(1, level);
  EXPECT_EQ(level.background, 0);
}

TEST(KX3DPainterSoftTest, BeginSceneNeedsASurfaceOfAcceptableSize) {
  KX3DPainterSoft painter;
  EXPECT_FAILS_WITH(painter.BeginScene(), "BeginScene.NoOutputSurface");
  EXPECT_FAILS_WITH(painter.SetSurface(KXVector2(70000, 70000)), "SetSurface.TooLarge");

  KXPlatView* raw = nullptr;
  ASSERT_EQ(KXPlatView::Create(nullptr, KXPlatView::Kind::Painted, nullptr, raw), 0);
  std::unique_ptr<KXPlatView> view(raw);
  ASSERT_EQ(painter.Init(view.get()), 0);
  (void)painter.SetViewport(KX3DViewport::Whole(40000, 40000));
  EXPECT_FAILS_WITH(painter.BeginScene(), "BeginScene.TooLarge");
}

TEST(KX3DPainterSoftTest, BindingTheSameBufferKeepsTheFrameAndAnotherDropsIt) {
  BufferPainter p(6, 4);
  ASSERT_EQ(p.painter.BeginScene(), 0);
  EXPECT_EQ(p.painter.GetBuffer()->GetSize().x, 6);
  ASSERT_EQ(p.painter.Init(R<KXUIImageData>(&p.buffer)), 0);
  EXPECT_EQ(p.painter.GetBuffer()->GetSize().x, 6) << "the same buffer keeps the frame picture";
  KXUIImageData other;
  ASSERT_EQ(other.Create(2, 2), 0);
  ASSERT_EQ(p.painter.Init(R<KXUIImageData>(&other)), 0);
  EXPECT_EQ(p.painter.GetBuffer()->GetSize().x, 0) << "another buffer drops it";
}

TEST(KX3DPainterSoftTest, BufferFrameShowsTheBackground) {
  BufferPainter p(5, 3);
  p.painter.SetBackground(KXUIColor(0xFF336699u));
  ASSERT_EQ(p.Frame(), 0);
  for (int i = 0; i < 15; ++i) EXPECT_EQ(p.buffer.GetPixels()[i].value, 0xFF336699u) << i;
}

// The view's listener draws the painter's frame picture, as the 3D view does.
class FrameListener : public KXPlatView::Listener {
 public:
  KX3DPainterSoft* painter = nullptr;
  void OnDraw(KXPlatCanvas& canvas) override {
    KXPlatBitmap* bitmap = painter->GetBuffer()->GetQuartz();
    if (!bitmap) return;
    KXPlatRect const all{0, 0, double(bitmap->Width()), double(bitmap->Height())};
    (void)canvas.DrawBitmap(*bitmap, all, all, KXPlatCanvas::Filter::None);
  }
};

TEST(KX3DPainterSoftTest, HeadlessFramesReachTheViewsBitmap) {
  FrameListener listener;
  KX3DPainterSoft painter;
  listener.painter = &painter;
  KXPlatView* raw = nullptr;
  ASSERT_EQ(KXPlatView::Create(nullptr, KXPlatView::Kind::Painted, &listener, raw), 0);
  std::unique_ptr<KXPlatView> view(raw);
  view->SetFrame(0, 0, 8, 5);
  ASSERT_EQ(painter.Init(view.get()), 0);
  painter.SetBackground(KXUIColor(0xFF20C040u));

  // A viewport of no width: no frame picture, nothing presented.
  (void)painter.SetViewport(KX3DViewport::Whole(0, 5));
  ASSERT_EQ(painter.BeginScene(), 0);
  ASSERT_EQ(painter.EndScene(KX3DPainter::EffectNone, {}, KX3DViewpoint()), 0);
  EXPECT_EQ(view->GetRenderCount(), 0);

  (void)painter.SetViewport(KX3DViewport::Whole(8, 5));
  ASSERT_EQ(painter.BeginScene(), 0);
  ASSERT_EQ(painter.Clear3D(), 0);
  ASSERT_EQ(painter.EndScene(KX3DPainter::EffectNone, {}, KX3DViewpoint()), 0);
  ASSERT_EQ(view->GetRenderCount(), 1);
  KXPlatBitmap* shown = view->GetLastBitmap();
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->Data()[2 * shown->Stride() / 4 + 3], 0xFF20C040u);
}

// ---- Overlays.

TEST(KX3DPainterSoftTest, OverlaysAreDrawnAtTheirRectangleAndPaintedOnce) {
  BufferPainter p(10, 8);
  TestOverlay overlay;
  overlay.pos = KXRect(4, 2, 8, 6);
  KXTList<KX3DPainter::Widget> widgets;
  widgets.Add(WidgetOf(overlay));
  ASSERT_EQ(p.Frame(widgets), 0);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 10; ++x) {
      bool const inside = x >= 4 && x < 8 && y >= 2 && y < 6;
      EXPECT_EQ(p.buffer.At(x, y).value, inside ? 0xFF0000FFu : kWhite) << x << "," << y;
    }
  EXPECT_EQ(overlay.paints, 1);
  ASSERT_EQ(p.Frame(widgets), 0);
  EXPECT_EQ(overlay.paints, 1) << "the cached picture is reused";
  overlay.Draw();
  ASSERT_EQ(p.Frame(widgets), 0);
  EXPECT_EQ(overlay.paints, 2) << "repainted when it asks";
  p.painter.FlushCache();
  ASSERT_EQ(p.Frame(widgets), 0);
  EXPECT_EQ(overlay.paints, 2) << "a flush keeps the overlay pictures";
  EXPECT_EQ(p.painter.GetOverlayCacheCount(), 1);
}

TEST(KX3DPainterSoftTest, OverlayOpacityIsOnlyAThreshold) {
  struct Case {
    KXFloat opacity;
    bool drawn;
  };
  Case const cases[] = {{0, false}, {1e-13f, false}, {1e-12f, true}, {0.5f, true}, {1, true}};
  for (Case const& c : cases) {
    BufferPainter p(4, 4);
    TestOverlay overlay;
    KXTList<KX3DPainter::Widget> widgets;
    widgets.Add(WidgetOf(overlay, c.opacity));
    ASSERT_EQ(p.Frame(widgets), 0);
    EXPECT_EQ(overlay.paints, c.drawn ? 1 : 0) << c.opacity;
    EXPECT_EQ(p.buffer.At(1, 1).value, c.drawn ? 0xFF0000FFu : kWhite) << c.opacity;
  }
}

TEST(KX3DPainterSoftTest, OverlayPictureIsNeverShrunk) {
  BufferPainter p(10, 10);
  TestOverlay overlay;
  overlay.pos = KXRect(0, 0, 8, 8);
  KXTList<KX3DPainter::Widget> widgets;
  widgets.Add(WidgetOf(overlay));
  ASSERT_EQ(p.Frame(widgets), 0);
  // Smaller now, and repainted in another colour: only its top-left 3 x 3
  // part is drawn, from the same (larger) picture.
  overlay.pos = KXRect(0, 0, 3, 3);
  overlay.colour = KXUIColor(0xFF00FF00u);
  overlay.Draw();
  ASSERT_EQ(p.Frame(widgets), 0);
  EXPECT_EQ(p.buffer.At(2, 2).value, 0xFF00FF00u);
  EXPECT_EQ(p.buffer.At(3, 3).value, kWhite);
  EXPECT_EQ(p.buffer.At(5, 5).value, kWhite);
}

TEST(KX3DPainterSoftTest, OverlayEdgesMatchCairosOwnDrawing) {
  // The overlay's anti-aliased triangle, composed over the frame, against
  // the same painting done directly on a picture of the background.
  BufferPainter p(12, 10);
  TestOverlay overlay;
  overlay.pos = KXRect(0, 0, 12, 10);
  overlay.triangle = true;
  overlay.colour = KXUIColor(0xFF1060A0u);
  KXTList<KX3DPainter::Widget> widgets;
  widgets.Add(WidgetOf(overlay));
  ASSERT_EQ(p.Frame(widgets), 0);

  KXUIImage reference;
  ASSERT_EQ(reference.Create(KXVector2(12, 10)), 0);
  ASSERT_EQ(reference.Fill(KXUIColor(kWhite)), 0);
  {
    KXUIPainterGDI_Quartz painter{R<KXUIImage>(&reference)};
    overlay.Paint(painter);
  }
  KXUIImageData want;
  ASSERT_EQ(want.Set(reference), 0);
  int edges = 0;
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 12; ++x) {
      uint32_t const a = p.buffer.At(x, y).value, b = want.At(x, y).value;
      if (b != kWhite && b != 0xFF1060A0u) ++edges;
      for (int shift = 0; shift < 32; shift += 8)
        EXPECT_NEAR(int((a >> shift) & 0xFF), int((b >> shift) & 0xFF), 1) << x << "," << y;
    }
  EXPECT_GT(edges, 5) << "the fixture has partly covered pixels";
}

// ---- Scenes.

// A scene of triangle geometries under a root group, seen by a pinhole
// camera; materials are black, the background white.
struct TestScene {
  KX3DScene scene;
  KX3DGroup root;
  KX3DMaterial material;
  std::vector<std::unique_ptr<KX3DGeometry>> geometries;
  std::vector<KXPoint3> all;

  TestScene() {
    material.diffusion = 0;
    scene.SetObject(R<KX3DObject>(&root));
  }
  ~TestScene() { scene.SetObject(R<KX3DObject>()); }
  // Adds one geometry of the triangles (three points each) placed by the
  // transform; returns it.
  KX3DGeometry& Add(std::vector<KXPoint3> const& points, KXTransform3 const& transform = KXTransform3(),
                    bool solid = false) {
    KX3DGeometryModel model;
    KXTest::FlatTrianglesModel(model, points);
    geometries.push_back(std::make_unique<KX3DGeometry>());
    KX3DGeometry& g = *geometries.back();
    EXPECT_EQ(g.Set(model), 0);
    g.material = &material;
    if (!solid) g.flags &= ~KXUInteger(KX3DObject::Solid);
    root.children.Add(KX3DReference(R<KX3DObject>(&g), transform));
    for (KXPoint3 const& q : points) all.push_back(transform * q);
    UpdateSphere();
    return g;
  }
  void UpdateSphere() { root.sphere = KXTest::BoundingSphere(all); }
  void Look(KXPoint3 const& eye, KXPoint3 const& target) {
    scene.viewpoint.Set(eye, target);
    scene.viewpoint.up = KXVector3(0, 0, 1);
  }
};

// Renders the scene at a quality into a w x h surface; the colour buffer.
struct Render {
  KX3DPainterSoft painter;
  int status = 0;
  Render(TestScene& s, int w, int h, int quality, KX3DPainter::Shadow shadow = KX3DPainter::ShadowOff,
         KXTList<KXPlane> const& planes = {}) {
    EXPECT_EQ(painter.SetSurface(KXVector2(KXFloat(w), KXFloat(h))), 0);
    (void)painter.SetViewport(KX3DViewport::Whole(KXFloat(w), KXFloat(h)));
    painter.SetBackground(KXUIColor(kWhite));
    painter.SetShadow(shadow);
    painter.SetClipping(planes, 0);
    painter.SetSunLight(KXVector3(0.3f, 0.2f, -1));
    status = painter.Draw3D(quality, R<KX3DScene>(&s.scene), {}, 0, R<KXObject>());
  }
  uint32_t At(int x, int y) { return painter.GetFrameBuffer().At(x, y).value; }
  bool Covered(int x, int y) { return (At(x, y) & 0xFFFFFF) != 0xFFFFFF; }
};

TEST(KX3DPainterSoftTest, FastFrameCoverageMatchesARayCast) {
  int const w = 48, h = 36;
  TestScene s;
  std::vector<KXPoint3> const triangles = {
      {-600, -400, 0}, {500, -300, 0}, {-100, 600, 0},      // a large one on the floor
      {200, 200, 400}, {800, 300, 300}, {400, 800, 200},    // a slanted one
      {-800, 400, -100}, {-500, 760, -100}, {-760, 700, 600}, // another
  };
  s.Add(triangles);
  s.Look(KXPoint3(-900, -1300, 1100), KXPoint3(0, 0, 50));
  Render r(s, w, h, 0);
  ASSERT_EQ(r.status, 0);

  std::vector<KXTest::OracleRow> const answers = KXTest::RayCastCoverage(
      std::string(KX_TEST_DATA) + "/raycast_coverage.py", w, h, s.scene.viewpoint, triangles);
  ASSERT_EQ(answers.size(), 1u);
  KXTest::OracleRow const& want = answers[0];
  int covered = 0, differ = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      bool const rayHit = want[size_t(y * w + x)] != 0;
      covered += rayHit;
      if (rayHit == r.Covered(x, y)) continue;
      ++differ;
      // Only pixels on an edge of the ray cast's coverage may differ.
      bool edge = false;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
          int const xx = x + dx, yy = y + dy;
          if (xx >= 0 && yy >= 0 && xx < w && yy < h && (want[size_t(yy * w + xx)] != 0) != rayHit) edge = true;
        }
      EXPECT_TRUE(edge) << "pixel " << x << "," << y << " differs away from an edge";
    }
  EXPECT_GT(covered, 150) << "the fixture covers a good part of the picture";
  EXPECT_LT(differ, covered / 5);
}

TEST(KX3DPainterSoftTest, NearPlaneSplitKeepsTheSideInFrontAndTheWinding) {
  using WV = KX3DPainterSoft::WorldVertex;
  auto at = [](KXFloat x, KXFloat y) {
    WV v;
    v.position = KXPoint3(x, y, 0);
    v.normal = KXVector3(0, 0, 1);
    v.uv1 = KXPoint2(x, y);
    return v;
  };
  KXPlane const plane(1, 0, 0, -1);  // kept where x <= 1
  struct Case {
    WV a, b, c;
    int triangles;
    double area;
  };
  Case const cases[] = {
      {at(0, 0), at(1, 0), at(0, 1), 1, 0.5},     // all kept (one on the plane)
      {at(2, 0), at(3, 0), at(2, 1), 0, 0},       // none kept
      {at(0, 0), at(2, 0), at(0, 2), 2, 1.5},     // two kept: a quadrilateral
      {at(2, 0), at(2, 2), at(0, 0), 1, 0.5},     // one kept
  };
  for (Case const& c : cases) {
    KXTList<WV> out;
    KX3DPainterSoft::SplitTriangle(plane, c.a, c.b, c.c, out);
    ASSERT_EQ(out.GetCount(), c.triangles * 3);
    double area = 0;
    double const inputSign = (c.b.position.x - c.a.position.x) * (c.c.position.y - c.a.position.y) -
                             (c.b.position.y - c.a.position.y) * (c.c.position.x - c.a.position.x);
    for (KXInteger i = 0; i < out.GetCount(); i += 3) {
      KXPoint3 const &p = out[i].position, &q = out[i + 1].position, &r = out[i + 2].position;
      double const twice = (q.x - p.x) * (r.y - p.y) - (q.y - p.y) * (r.x - p.x);
      EXPECT_GE(twice * inputSign, 0) << "the winding is kept";
      area += std::fabs(twice) / 2;
      for (KXInteger k = i; k < i + 3; ++k) {
        EXPECT_LE(out[k].position.x, 1.0001f);
        EXPECT_FLOAT_EQ(out[k].uv1.x, out[k].position.x) << "attributes follow the position";
        EXPECT_FLOAT_EQ(out[k].normal.z, 1);
      }
    }
    EXPECT_NEAR(area, c.area, 1e-5);
  }
}

TEST(KX3DPainterSoftTest, GeometryCrossingTheNearPlaneIsCutThere) {
  // A floor running from under the eye to far ahead: without the cut its
  // vertices behind the eye would fold the triangle across the picture.
  TestScene s;
  s.Add({{-2000, -10, 0}, {2000, -10, 0}, {0, 4000, 0}});
  s.Look(KXPoint3(0, 0, 100), KXPoint3(0, 1000, 60));
  Render r(s, 32, 24, 0);
  ASSERT_EQ(r.status, 0);
  // Below the horizon, the floor; above it, the background.
  EXPECT_TRUE(r.Covered(16, 22));
  EXPECT_FALSE(r.Covered(16, 2));
}

TEST(KX3DPainterSoftTest, ClippingPlanesDropWholeTrianglesOutside) {
  struct Case {
    KXPlane plane;
    bool left, right;
  };
  // Two triangles, left (x < 0) and straddling x = 200.
  Case const cases[] = {
      {KXPlane(1, 0, 0, 0), false, true},        // x >= 0 kept: the left one goes
      {KXPlane(-1, 0, 0, 200), true, true},     // x <= 200: the right one straddles, drawn whole
      {KXPlane(-1, 0, 0, -600), false, false},  // x <= -600: both outside
  };
  for (Case const& c : cases) {
    TestScene s;
    s.Add({{-500, -100, 0}, {-100, -100, 0}, {-300, 200, 0}, {100, -100, 0}, {500, -100, 0}, {300, 200, 0}});
    s.Look(KXPoint3(0, 0, 1500), KXPoint3(0, 1, 0));
    s.scene.viewpoint.up = KXVector3(0, 1, 0);
    KXTList<KXPlane> planes;
    planes.Add(c.plane);
    Render r(s, 40, 30, 0, KX3DPainter::ShadowOff, planes);
    ASSERT_EQ(r.status, 0);
    int left = 0, right = 0, rightEdge = 0;
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 40; ++x) {
        if (!r.Covered(x, y)) continue;
        (x < 20 ? left : right)++;
        if (x >= 29) rightEdge++;
      }
    EXPECT_EQ(left > 0, c.left) << c.plane.a << " " << c.plane.d;
    EXPECT_EQ(right > 0, c.right) << c.plane.a << " " << c.plane.d;
    if (c.right) {
      EXPECT_GT(rightEdge, 0) << "the straddling triangle is not cut at the plane";
    }
  }
}

TEST(KX3DPainterSoftTest, MirroredSolidsStillShowTheirOutside) {
  // A solid triangle facing the eye, drawn as it is and mirrored across the
  // plane x = 0 (negative determinant): both show, seen from their front.
  std::vector<KXPoint3> const front = {{100, -100, 0}, {300, -100, 0}, {200, 100, 0}};
  struct Case {
    bool mirrored;
    int column;
  };
  for (Case const& c : {Case{false, 26}, Case{true, 13}}) {
    TestScene s;
    KXTransform3 t;
    if (c.mirrored) (void)KXTransform3::GetSymetry(KXPlane(1, 0, 0, 0), t);
    s.Add(front, t, true);
    s.Look(KXPoint3(0, 0, 1500), KXPoint3(0, 1, 0));
    s.scene.viewpoint.up = KXVector3(0, 1, 0);
    Render r(s, 40, 30, 0);
    ASSERT_EQ(r.status, 0);
    int covered = 0;
    for (int y = 0; y < 30; ++y) covered += r.Covered(c.column, y);
    EXPECT_GT(covered, 0) << (c.mirrored ? "the mirrored solid is culled on the opposite winding"
                                         : "the fixture's triangle faces the eye");
  }
}

TEST(KX3DPainterSoftTest, SolidBackFacesAreCulled) {
  TestScene s;
  s.Add({{200, 100, 0}, {300, -100, 0}, {100, -100, 0}}, KXTransform3(), true);  // the reverse winding
  s.Look(KXPoint3(0, 0, 1500), KXPoint3(0, 1, 0));
  s.scene.viewpoint.up = KXVector3(0, 1, 0);
  Render r(s, 40, 30, 0);
  ASSERT_EQ(r.status, 0);
  for (int y = 0; y < 30; ++y) EXPECT_FALSE(r.Covered(26, y)) << y;
}

TEST(KX3DPainterSoftTest, TranslucentSurfacesAreDrawnAfterOpaqueOnes) {
  // A half-transparent blue square near the eye, added first, over an
  // opaque red one behind it: the red shows through, mixed with the blue.
  TestScene s;
  KX3DMaterial red, blue;
  red.hue = 0;
  red.saturation = 1;
  red.diffusion = 0.5f;
  blue.hue = 240;
  blue.saturation = 1;
  blue.diffusion = 0.5f;
  blue.opacity = 0.5f;
  std::vector<KXPoint3> const square = {{-300, -300, 0}, {300, -300, 0}, {300, 300, 0},
                                        {-300, -300, 0}, {300, 300, 0},  {-300, 300, 0}};
  KX3DGeometry& nearSquare = s.Add(square, [] {
    KXTransform3 t;
    KXTransform3::GetTranslation(KXVector3(0, 0, 200), t);
    return t;
  }());
  nearSquare.material = &blue;
  s.Add(square).material = &red;
  s.Look(KXPoint3(0, 0, 2000), KXPoint3(0, 1, 0));
  s.scene.viewpoint.up = KXVector3(0, 1, 0);
  Render r(s, 20, 20, 0);
  ASSERT_EQ(r.status, 0);
  uint32_t const c = r.At(10, 10);
  EXPECT_GT((c >> 16) & 0xFF, 0x20u) << std::hex << c << ": the red behind shows";
  EXPECT_GT(c & 0xFF, 0x20u) << std::hex << c << ": under the blue";
  EXPECT_LT((c >> 8) & 0xFF, 0x20u) << std::hex << c << ": not the white background";
}

TEST(KX3DPainterSoftTest, ExtraObjectsShowOverTheScene) {
  // A red wall near the eye and, behind it, an extra blue square: the extra
  // objects have their own depth, so the square shows over the wall.
  TestScene s;
  KX3DMaterial red, blue;
  red.saturation = blue.saturation = 1;
  red.diffusion = blue.diffusion = 0.5f;
  blue.hue = 240;
  std::vector<KXPoint3> const square = {{-300, -300, 0}, {300, -300, 0}, {300, 300, 0},
                                        {-300, -300, 0}, {300, 300, 0},  {-300, 300, 0}};
  s.Add(square, [] {
    KXTransform3 t;
    KXTransform3::GetTranslation(KXVector3(0, 0, 500), t);
    return t;
  }()).material = &red;
  s.Look(KXPoint3(0, 0, 2000), KXPoint3(0, 1, 0));
  s.scene.viewpoint.up = KXVector3(0, 1, 0);
  KX3DGeometry extra;
  {
    KX3DGeometryModel model;
    for (KXPoint3 const& q : square) model.AddVertex(q.x * 0.5, q.y * 0.5, 200);  // within the far plane
    for (KXInteger i = 0; i < 6; ++i) model.indices.Add(i);
    model.triangleCount = 2;
    ASSERT_EQ(extra.Set(model), 0);
  }
  extra.material = &blue;
  extra.flags &= ~KXUInteger(KX3DObject::Solid);
  KXTList<R<KX3DObject>> objects;
  objects.Add(R<KX3DObject>(&extra));
  for (bool withExtra : {false, true}) {
    KX3DPainterSoft painter;
    ASSERT_EQ(painter.SetSurface(KXVector2(20, 20)), 0);
    (void)painter.SetViewport(KX3DViewport::Whole(20, 20));
    painter.SetSunLight(KXVector3(0, 0, -1));
    ASSERT_EQ(painter.Draw3D(0, R<KX3DScene>(&s.scene), withExtra ? objects : KXTList<R<KX3DObject>>(), 0,
                             R<KXObject>()),
              0);
    uint32_t const c = painter.GetFrameBuffer().At(10, 10).value;
    EXPECT_EQ((c & 0xFF) > ((c >> 16) & 0xFF), withExtra) << std::hex << c;
  }
  // Outside a pass the immediate slots draw nothing.
  KX3DPainterSoft idle;
  KXPoint3 const line[2] = {KXPoint3(0, 0, 0), KXPoint3(1, 1, 1)};
  EXPECT_EQ(idle.Draw3DPolyline(line, 2, nullptr), 0);
  EXPECT_EQ(idle.GetFrameBuffer().GetPixels(), nullptr);
}

TEST(KX3DPainterSoftTest, GeometryCacheFollowsModifications) {
  TestScene s;
  KX3DGeometry& g = s.Add({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
  KX3DPainterSoft painter;
  R<KX3DGeometryVisu> first = painter.GetGeometry(R<KX3DGeometry>(&g));
  ASSERT_NE(first.Get(), nullptr);
  EXPECT_EQ(first->vertices.GetCount(), 3);
  EXPECT_EQ(painter.GetGeometry(R<KX3DGeometry>(&g)).Get(), first.Get()) << "cached";
  KX3DEvents::ModifiedGeometry(R<KX3DGeometry>(&g));
  EXPECT_EQ(first.Get(), nullptr) << "the modification dropped the drawable form";
  EXPECT_EQ(painter.GetGeometryCacheCount(), 0);
  EXPECT_NE(painter.GetGeometry(R<KX3DGeometry>(&g)).Get(), nullptr) << "rebuilt at the next use";
  painter.FlushCache();
  EXPECT_EQ(painter.GetGeometryCacheCount(), 0);
}

TEST(KX3DPainterSoftTest, TextureOfAChangedImageIsMadeAgain) {
  KXUIImage image;
  ASSERT_EQ(image.Create(KXVector2(2, 2)), 0);
  ASSERT_EQ(image.Fill(KXUIColor(0xFFFF0000u)), 0);
  KX3DTexture texture(image);
  KX3DPainterSoft painter;
  R<KXUIImageMipmap> first = painter.GetTextureMipMap(R<KX3DTexture>(&texture));
  ASSERT_NE(first.Get(), nullptr);
  EXPECT_EQ(first->levels[0]->At(0, 0).value, 0xFFFF0000u);
  EXPECT_EQ(painter.GetTextureMipMap(R<KX3DTexture>(&texture)).Get(), first.Get()) << "cached";
  ASSERT_EQ(image.Fill(KXUIColor(0xFF00FF00u)), 0);
  R<KXUIImageMipmap> second = painter.GetTextureMipMap(R<KX3DTexture>(&texture));
  ASSERT_NE(second.Get(), nullptr);
  EXPECT_EQ(second->levels[0]->At(0, 0).value, 0xFF00FF00u);
  EXPECT_EQ(painter.GetTextureMipMap(R<KX3DTexture>()).Get(), nullptr);
}

TEST(KX3DPainterSoftTest, SelectionOutlinesBordersButNotInnerEdges) {
  // An open square of two triangles sharing a diagonal, seen from above.
  TestScene s;
  KX3DGeometry& g = s.Add({{-700, -700, 0}, {700, -700, 0}, {700, 700, 0}, {-700, -700, 0}, {700, 700, 0}, {-700, 700, 0}});
  s.Look(KXPoint3(0, 0, 2000), KXPoint3(0, 1, 0));
  s.scene.viewpoint.up = KXVector3(0, 1, 0);
  // Outline pixels are the only ones whose red exceeds their blue.
  auto outlined = [](Render& r, int x, int y) {
    uint32_t const c = r.At(x, y);
    return int((c >> 16) & 0xFF) - int(c & 0xFF) > 0x30;
  };
  auto count = [&](Render& r) {
    int n = 0;
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 40; ++x) n += outlined(r, x, y);
    return n;
  };
  {
    Render plain(s, 40, 40, 0);
    EXPECT_EQ(count(plain), 0);
  }
  KXSelectionSet selection;
  selection.SetSelectionMode(KXSelectionSet::SM_Object, R<KXSelectionFilter>());
  selection.Add(R<KXObject>(&g), KXPoint3(), KXVector3(0, 0, 1), KXSelectionSet::AM_Replace);
  KX3DPainterSoft painter;
  ASSERT_EQ(painter.SetSurface(KXVector2(40, 40)), 0);
  (void)painter.SetViewport(KX3DViewport::Whole(40, 40));
  painter.SetBackground(KXUIColor(kWhite));
  painter.SetSelectionSet(R<KXSelectionSet>(&selection));
  ASSERT_EQ(painter.Draw3D(0, R<KX3DScene>(&s.scene), {}, 0, R<KXObject>()), 0);
  KXUIImageData const& frame = painter.GetFrameBuffer();
  auto outlinedAt = [&](int x, int y) {
    uint32_t const c = frame.At(x, y).value;
    return int((c >> 16) & 0xFF) - int(c & 0xFF) > 0x30;
  };
  // The square's borders lie about 17 pixels from the centre (20, 20).
  int border = 0, inner = 0;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x) {
      if (!outlinedAt(x, y)) continue;
      bool const onBorder = std::abs(x - 20) >= 14 || std::abs(y - 20) >= 14;
      (onBorder ? border : inner)++;
    }
  EXPECT_GT(border, 40) << "the four open borders are outlined";
  EXPECT_EQ(inner, 0) << "the shared diagonal is not";
}

// ---- Quality frames.

TEST(KX3DPainterSoftTest, QualitySamplesAreJitteredInOrder) {
  TestScene s;
  s.Add({{-300, -200, 0}, {250, -150, 0}, {-50, 300, 0}});
  s.Look(KXPoint3(-900, -1300, 1100), KXPoint3(0, 0, 0));
  struct Case {
    int quality;
    std::vector<KXPoint2> offsets;
  };
  Case const cases[] = {
      {1, {KXPoint2(0, 0)}},
      {2, {KXPoint2(0, 0), KXPoint2(0, 0.5f), KXPoint2(0.5f, 0), KXPoint2(0.5f, 0.5f)}},
  };
  for (Case const& c : cases) {
    Render r(s, 24, 18, c.quality, KX3DPainter::ShadowOn);
    ASSERT_EQ(r.status, 0);
    KXTList<KXPoint2> const& got = r.painter.GetLastSampleOffsets();
    ASSERT_EQ(got.GetCount(), KXInteger(c.offsets.size()));
    for (size_t i = 0; i < c.offsets.size(); ++i) {
      EXPECT_EQ(got[KXInteger(i)].x, c.offsets[i].x) << c.quality << " sample " << i;
      EXPECT_EQ(got[KXInteger(i)].y, c.offsets[i].y) << c.quality << " sample " << i;
    }
    EXPECT_EQ(r.At(0, 0) >> 24, 0xFFu) << "the averaged frame is opaque";
  }
}

TEST(KX3DPainterSoftTest, SunShadowDarkensTheFloorUnderABlocker) {
  TestScene s;
  s.material.diffusion = 0.8f;  // a light grey that light and shadow change
  // A floor and, high above its middle, a horizontal blocker.
  s.Add({{-1000, -1000, 0}, {1000, -1000, 0}, {1000, 1000, 0}, {-1000, -1000, 0}, {1000, 1000, 0}, {-1000, 1000, 0}});
  s.Add({{-200, -200, 400}, {200, -200, 400}, {200, 200, 400}, {-200, -200, 400}, {200, 200, 400}, {-200, 200, 400}});
  KX3DPainterSoft painter;
  ASSERT_EQ(painter.SetSurface(KXVector2(40, 40)), 0);
  (void)painter.SetViewport(KX3DViewport::Whole(40, 40));
  painter.SetBackground(KXUIColor(kWhite));
  painter.SetShadow(KX3DPainter::ShadowOn);
  painter.SetSunLight(KXVector3(0, 0, -1));  // straight down: the shadow lies under the blocker
  // Seen from the side, so that the floor under the blocker shows.
  s.Look(KXPoint3(0, -2500, 1800), KXPoint3(0, 0, 0));
  s.scene.viewpoint.up = KXVector3(0, 0, 1);
  ASSERT_EQ(painter.Draw3D(1, R<KX3DScene>(&s.scene), {}, 0, R<KXObject>()), 0);
  KXUIImageData const& frame = painter.GetFrameBuffer();
  // Project floor points to find their pixels.
  auto pixelOf = [&](KXPoint3 const& p) {
    KXTransform3 view, projection;
    EXPECT_EQ(s.scene.viewpoint.GetTransfo(view, 0), 0);
    KXFloat n = 0, f = 0;
    (void)s.scene.viewpoint.GetZNearZFar(s.root.sphere, n, f);
    (void)s.scene.viewpoint.GetScreenProjection(KX3DViewport::Whole(40, 40), n, f, projection);
    KXPoint3 const q = projection.Projection(view * p);
    return std::pair<int, int>(int(q.x), int(q.y));
  };
  auto const [lx, ly] = pixelOf(KXPoint3(0, 800, 0));     // far from the shadow
  auto const [ux, uy] = pixelOf(KXPoint3(150, -150, 0));  // under the blocker's near corner, visible below it
  uint32_t const lit = frame.At(lx, ly).value, shade = frame.At(ux, uy).value;
  EXPECT_LT(shade & 0xFF, lit & 0xFF) << std::hex << shade << " against " << lit;
}

TEST(KX3DPainterSoftTest, QualityLightingInsideAndOutsideACellAndTheBackground) {
  // A lit floor under a sun straight above, seen from above; the background
  // grey shows around it.
  struct Case {
    KX3DPainter::Shadow shadow;
    bool inCell;
  };
  auto draw = [](Case const& c, uint32_t& floor, uint32_t& background) {
    TestScene s;
    s.material.diffusion = 0.3f;
    s.Add({{-500, -500, 0}, {500, -500, 0}, {500, 500, 0}, {-500, -500, 0}, {500, 500, 0}, {-500, 500, 0}});
    s.Look(KXPoint3(0, 0, 2500), KXPoint3(0, 1, 0));
    s.scene.viewpoint.up = KXVector3(0, 1, 0);
    KX3DPainterSoft painter;
    EXPECT_EQ(painter.SetSurface(KXVector2(40, 40)), 0);
    (void)painter.SetViewport(KX3DViewport::Whole(40, 40));
    painter.SetBackground(KXUIColor(0xFF808080u));
    painter.SetShadow(c.shadow);
    painter.SetSunLight(KXVector3(0, 0, -1));
    KX3DPainter::RenderingParameters parameters;
    parameters.contrast = 2;
    painter.SetRenderingParameters(parameters);
    painter.SetSunLight(KXVector3(0, 0, -1));
    KXUIImageData cellObject;  // any object stands for the visibility cell
    EXPECT_EQ(painter.Draw3D(1, R<KX3DScene>(&s.scene), {}, 0,
                             c.inCell ? R<KXObject>(&cellObject) : R<KXObject>()), 0);
    floor = painter.GetFrameBuffer().At(20, 20).value;
    background = painter.GetFrameBuffer().At(0, 0).value;
  };
  uint32_t outsideFloor = 0, outsideBackground = 0, insideFloor = 0, insideBackground = 0, plainFloor = 0,
           plainBackground = 0;
  draw({KX3DPainter::ShadowOn, false}, outsideFloor, outsideBackground);
  draw({KX3DPainter::ShadowOn, true}, insideFloor, insideBackground);
  draw({KX3DPainter::ShadowOff, false}, plainFloor, plainBackground);
  EXPECT_GT(insideFloor & 0xFF, outsideFloor & 0xFF) << "inside a cell the sun counts three times";
  // The background is not lit; with shadows it goes through the contrast
  // ramp (0x80 squared), without shadows it is left as drawn.
  uint32_t const ramped = uint32_t(int(powf(128.f / 255.f, 2.f) * 255.f));
  EXPECT_EQ(outsideBackground, 0xFF000000u | ramped * 0x010101u);
  EXPECT_EQ(insideBackground, outsideBackground);
  EXPECT_EQ(plainBackground, 0xFF808080u);
}

TEST(KX3DPainterSoftTest, InterruptStopsTheNextFrameAndIsCleared) {
  TestScene s;
  s.Add({{-300, -200, 0}, {250, -150, 0}, {-50, 300, 0}});
  s.Look(KXPoint3(-900, -1300, 1100), KXPoint3(0, 0, 0));
  KX3DPainterSoft painter;
  ASSERT_EQ(painter.SetSurface(KXVector2(16, 12)), 0);
  (void)painter.SetViewport(KX3DViewport::Whole(16, 12));
  painter.Interrupt();
  EXPECT_EQ(painter.Draw3D(2, R<KX3DScene>(&s.scene), {}, 0, R<KXObject>()), 1);
  EXPECT_EQ(painter.Draw3D(2, R<KX3DScene>(&s.scene), {}, 0, R<KXObject>()), 0) << "the request was cleared";
}

}  // namespace

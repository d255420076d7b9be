// The painters' measurements with a painter that draws nothing: the match
// rule of certification (as is, after a flip, exactly 0.9), a class without
// references, the benchmark scene's size, frames slower than a second and
// the benchmark flag after a failed frame.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>

#include "KX3DGeometry.h"
#include "KX3DGroup.h"
#include "KX3DPainter.h"
#include "KX3DReference.h"
#include "KX3DScene.h"
#include "KXError.h"
#include "KXTestErrors.h"
#include "KXTestPainter.h"
#include "KXUIImageData.h"
#include "KXXmlDom.h"

namespace {

// Counts what each frame draws; its frames may last or fail.
struct BenchPainter : KXTestNullPainter {
  int frames = 0;
  int failAt = -1;
  int sleepMs = 0;
  KXInteger geometries = 0, triangles = 0, textured = 0;
  int Draw3D(int, R<KX3DScene> const& scene, KXTList<R<KX3DObject>> const&, KXFloat, R<KXObject> const&) override {
    if (frames++ == failAt) {
      KXError::SetNonSystemError("test", 0, "BenchPainter.Failed");
      return 1;
    }
    KX3DGroup* group = static_cast<KX3DGroup*>(scene->GetObject().Get());
    geometries = group->children.GetCount();
    triangles = 0;
    textured = 0;
    for (KX3DReference const& child : group->children) {
      auto* g = static_cast<KX3DGeometry*>(child.object.Get());
      KX3DGeometryVisu visu;
      if (g->Get(visu, KX3DGeometry::All) == 0) triangles += visu.triangleCount;
      if (g->material.Get() && g->material->texture.Get()) ++textured;
    }
    if (sleepMs) std::this_thread::sleep_for(std::chrono::milliseconds(sleepMs));
    return 0;
  }
};

// An n x n image of one colour; the first `differing` pixels black.
void Fill(KXUIImageData& image, int n, uint32_t colour) {
  ASSERT_EQ(image.Create(n, n), 0);
  (void)image.Fill(KXUIColor(colour));
}

}  // namespace

TEST(KX3DPainterBenchTest, PicturesMatchAsTheyAreOrUpsideDownFromNineTenths) {
  struct Case {
    int differingRows;  // of 10, at the top of the picture
    bool flippedReference;
    bool matches;
  } const cases[] = {{0, false, true}, {1, false, true}, {2, false, false}, {3, true, true}, {5, true, true}};
  for (Case const& c : cases) {
    KXUIImageData reference, picture;
    Fill(reference, 10, 0xFFFFFFFFu);
    Fill(picture, 10, 0xFFFFFFFFu);
    // Rows that differ in the picture; a flipped reference has them at the
    // bottom, so that only the flipped picture matches.
    for (int y = 0; y < c.differingRows; ++y)
      for (int x = 0; x < 10; ++x) {
        picture.At(x, y) = KXUIColor(0xFF000000u);
        if (c.flippedReference) reference.At(x, 9 - y) = KXUIColor(0xFF000000u);
      }
    bool matched = false;
    ASSERT_EQ(KX3DPainter::_MatchCalibration(reference, picture, matched), 0);
    EXPECT_EQ(matched, c.matches) << c.differingRows << " rows, flipped " << c.flippedReference;
  }
  KXUIImageData small, large;
  Fill(small, 4, 0xFFFFFFFFu);
  Fill(large, 8, 0xFFFFFFFFu);
  bool matched = true;
  EXPECT_EQ(KX3DPainter::_MatchCalibration(small, large, matched), 1);
  EXPECT_TRUE(KXTest::HasErrorKey("ImageCompare.NotSameSize"));
  EXPECT_FALSE(matched);
}

TEST(KX3DPainterBenchTest, AClassWithoutReferencesCertifies) {
  BenchPainter painter;
  KXTDictionary<KXString, R<KXUIImageData>> differences;
  EXPECT_EQ(painter.GetBenchCertification(differences), 0) << KXTest::ErrorKeys();
  EXPECT_EQ(differences.GetCount(), 0);
  EXPECT_EQ(painter.frames, 0) << "no camera drawn without a reference";
}

TEST(KX3DPainterBenchTest, TheBenchmarkCountsFramesOfTwentySevenSpheres) {
  BenchPainter painter;
  float fps = 0;
  KXXmlDom element;
  ASSERT_EQ(painter.GetBenchFPS(fps, element), 0) << KXTest::ErrorKeys();
  EXPECT_EQ(painter.geometries, 27);
  EXPECT_EQ(painter.triangles, 27 * 1058);
  EXPECT_EQ(painter.textured, 27);
  EXPECT_GT(fps, 10.f);
  EXPECT_EQ(fps <= float(painter.frames), true);
  float const first = element.GetAttribute(KXString(u"FirstDrawFPS")).ToFloat();
  EXPECT_GT(first, 0.f) << "a first frame quicker than the clock still gives a finite figure";
  EXPECT_TRUE(std::isfinite(first));
  EXPECT_EQ(KX3DPainter_BenchOnly.load(), 0);
}

TEST(KX3DPainterBenchTest, SlowFramesGiveLessThanOneAndAFailureResetsTheFlag) {
  BenchPainter slow;
  slow.sleepMs = 1100;
  float fps = 0;
  KXXmlDom element;
  ASSERT_EQ(slow.GetBenchFPS(fps, element), 0);
  EXPECT_LT(fps, 1.f);
  EXPECT_GT(fps, 0.5f);
  EXPECT_EQ(slow.frames, 2) << "the first frame, then one of the loop";

  BenchPainter failing;
  failing.failAt = 3;
  KXError::GetLastError().Clear();
  EXPECT_EQ(failing.GetBenchFPS(fps, element), 1);
  EXPECT_TRUE(KXTest::HasErrorKey("BenchPainter.Failed"));
  EXPECT_EQ(KX3DPainter_BenchOnly.load(), 0) << "the flag is reset after a failed frame";
}

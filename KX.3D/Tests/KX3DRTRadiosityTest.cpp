// Real-time radiosity: the rectangle fitted to a flat face, and the answer
// for a face without a map.

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

#include "KX3DGeometryVisu.h"
#include "KX3DRTRadiosity.h"
#include "KX3DSceneTestKit.h"
#include "KX3DTestKit.h"
#include "KX3DTexture.h"

namespace {

void ExpectRows(KXTransform3 const& t, std::vector<std::array<float, 3>> const& rows) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(t(r, c), rows[static_cast<size_t>(r)][static_cast<size_t>(c)], 1e-5) << r << c;
}

TEST(KX3DRTRadiosityTest, RectangleOfAFlatFace) {
  // A horizontal 2 x 3 face takes (1, 0, 0) as its reference axis: sides
  // along +y and -x, the corner where both ranges start.
  std::unique_ptr<KX3DGeometryVisu> floor(RectMesh(KXPoint3(0, 0, 0), KXVector3(2, 0, 0), KXVector3(0, 3, 0)));
  KXTransform3 frame;
  ASSERT_EQ(KX3DRTRadiosity::GetRectangle(*floor, KXTransform3(), frame), 0);
  ExpectRows(frame, {{0, 3, 0}, {-2, 0, 0}, {0, 0, 1}, {2, 0, 0}});
  // Through a transform, in world coordinates.
  ASSERT_EQ(KX3DRTRadiosity::GetRectangle(*floor, Translation(10, 20, 30), frame), 0);
  ExpectRows(frame, {{0, 3, 0}, {-2, 0, 0}, {0, 0, 1}, {12, 20, 30}});
  // An upright face takes (0, 0, 1).
  std::unique_ptr<KX3DGeometryVisu> window(RectMesh(KXPoint3(3, 0, 1), KXVector3(3, 0, 0), KXVector3(0, 0, 1)));
  ASSERT_EQ(KX3DRTRadiosity::GetRectangle(*window, KXTransform3(), frame), 0);
  ExpectRows(frame, {{-3, 0, 0}, {0, 0, -1}, {0, -1, 0}, {6, 0, 2}});

  // A vertex 0.3 off the plane of the first triangle is accepted, 0.31 not;
  // a mesh without triangles has no rectangle.
  struct Case {
    float off;
    int result;
  } const cases[] = {{0.29f, 0}, {0.31f, 1}, {-0.31f, 1}};
  for (Case const& c : cases) {
    floor->vertices[3].position.z = c.off;
    EXPECT_EQ(KX3DRTRadiosity::GetRectangle(*floor, KXTransform3(), frame), c.result) << c.off;
  }
  floor->indices.RemoveAll();
  floor->triangleCount = 0;
  EXPECT_EQ(KX3DRTRadiosity::GetRectangle(*floor, KXTransform3(), frame), 1);
}

TEST(KX3DRTRadiosityTest, AFaceWithoutMapHasNoTexture) {
  KX3DRTRadiosity radiosity;
  KX3DTexture texture(KXString(u"old.png"));
  R<KX3DTexture> out(&texture);
  KXTransform3 transform = Translation(1, 2, 3);
  KXFloat scale = 0;
  EXPECT_EQ(radiosity.GetRadiosity(KX3DOccurence(), out, transform, scale), 0);
  EXPECT_EQ(out.Get(), nullptr);
  EXPECT_EQ(transform, KXTransform3());
  EXPECT_EQ(scale, 1);
}

}  // namespace

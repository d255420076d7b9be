// Real-time radiosity: the rectangle fitted to a flat face, and the answer
// for a face without a map.

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <memory>
#include <vector>

#include "KX3DGeometry.h"
#include "KX3DGeometryVisu.h"
#include "KX3DGroup.h"
#include "KX3DRTRadiosity.h"
#include "KX3DSceneTestKit.h"
#include "KX3DTestKit.h"
#include "KX3DTexture.h"
#include "KXError.h"
#include "KXStreamBufferConst.h"
#include "KXStreamBufferMemory.h"
#include "KXTestErrors.h"
#include "KXTestGeometry.h"
#include "KXTestKit.h"
#include "KXTestPrinters.h"
#include "KXTestText.h"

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
  EXPECT_EQ(KX3DRTRadiosity::RadiosityMap().scale, 0) << "a new map record holds scale 0";
}

R<KX3DTexture> BytesTexture(std::string const& bytes) {
  auto* data = new KXStreamBufferMemory;
  EXPECT_EQ(data->Write(bytes.data(), static_cast<unsigned>(bytes.size())), 0);
  EXPECT_EQ(data->SetPos64(0), 0);
  return R<KX3DTexture>(new KX3DTexture(R<KXStreamCursor>(data)));
}

std::string TextureBytes(R<KX3DTexture> const& texture) {
  KXStreamBufferMemory out;
  EXPECT_EQ(texture->Stream(out), 0);
  return std::string(reinterpret_cast<char const*>(out.GetBuffer()), out.GetSize64());
}

TEST(KX3DRTRadiosityTest, FacesFindTheirMapsByRectangle) {
  // Two faces of one graph; a map for the first, added twice (the second
  // replaces the first), and a map for a rectangle no face has.
  KX3DGroup root;
  R<KX3DGeometry> floor = NewTriangle(KXPoint3(0, 0, 0), KXPoint3(100, 0, 0), KXPoint3(0, 100, 0));
  R<KX3DGeometry> wall = NewTriangle(KXPoint3(0, 0, 0), KXPoint3(100, 0, 0), KXPoint3(0, 0, 100));
  root.children.Add(KX3DReference(R<KX3DObject>(floor), Translation(0, 0, 10)));
  root.children.Add(KX3DReference(R<KX3DObject>(wall)));
  KX3DOccurence face = KX3DOccurence::Get(R<KX3DObject>(&root));
  ASSERT_EQ(face.Push(0), 0);
  KXTransform3 rectangle;
  ASSERT_EQ(KX3DRTRadiosity::GetRectangle(face, rectangle), 0);
  EXPECT_EQ(rectangle(3, 2), 10) << "in world coordinates";

  KX3DRTRadiosity radiosity;
  radiosity.AddRadiosity(BytesTexture("first"), rectangle, 2);
  radiosity.AddRadiosity(BytesTexture("second"), rectangle, 3);
  radiosity.AddRadiosity(BytesTexture("elsewhere"), Translation(7, 7, 7), 1);
  ASSERT_EQ(radiosity.maps.GetCount(), 2);
  R<KX3DTexture> texture;
  KXTransform3 transform;
  KXFloat scale = 0;
  ASSERT_EQ(radiosity.GetRadiosity(face, texture, transform, scale), 0);
  ASSERT_TRUE(texture);
  EXPECT_EQ(TextureBytes(texture), "second");
  EXPECT_EQ(scale, 3);
  KXPoint3 const corner = transform * KXPoint3(rectangle(3, 0), rectangle(3, 1), rectangle(3, 2));
  KXTest::ExpectNear(corner, KXPoint3(0, 0, 0), 1e-4);
  KXTList<KX3DOccurence> faces;
  EXPECT_EQ(KX3DRTRadiosity::GetFaces(KX3DOccurence::Get(R<KX3DObject>(&root)), faces), 0);
  EXPECT_EQ(faces.GetCount(), 2);

  // Cleanup keeps the map of the floor and drops the other.
  EXPECT_EQ(radiosity.Cleanup(R<KX3DObject>(&root)), 0);
  ASSERT_EQ(radiosity.maps.GetCount(), 1);
  EXPECT_EQ(radiosity.maps[0].scale, 3);
  delete floor.Get();
  delete wall.Get();
}

TEST(KX3DRTRadiosityTest, StreamForms) {
  KX3DRTRadiosity radiosity;
  radiosity.AddRadiosity(BytesTexture("png-1"), Translation(1, 2, 3), 0.5f);
  radiosity.AddRadiosity(BytesTexture("png-22"), Scaling(2, 2, 2), 4);
  KXStreamBufferMemory out;
  ASSERT_EQ(radiosity.Stream(out), 0);
  std::string const bytes(reinterpret_cast<char const*>(out.GetBuffer()), out.GetSize64());
  int32_t head[3];
  std::memcpy(head, bytes.data(), 12);
  EXPECT_EQ(head[0], -12872);
  EXPECT_EQ(head[1], 1);
  EXPECT_EQ(head[2], 2);
  EXPECT_EQ(bytes.size(), 12u + 2 * (48 + 4 + 4) + 5 + 6);
  KX3DRTRadiosity back;
  KXStreamBufferConst in(bytes.data(), static_cast<unsigned>(bytes.size()));
  ASSERT_EQ(back.Unstream(in), 0);
  ASSERT_EQ(back.maps.GetCount(), 2);
  EXPECT_EQ(TextureBytes(back.maps[1].texture), "png-22");
  EXPECT_EQ(back.maps[1].scale, 4);
  EXPECT_EQ(back.maps[0].transform, radiosity.maps[0].transform);
  // The pictures dumped as files, numbered in map order.
  KXTest::TempDir dir;
  ASSERT_EQ(back.Dump(KXTest::FromUtf8(dir.File("maps/new"))), 0);
  EXPECT_EQ(KXTest::ReadFile(dir.File("maps/new/0.png")), "png-1");
  EXPECT_EQ(KXTest::ReadFile(dir.File("maps/new/1.png")), "png-22");

  // The form without marker: the count first, no scales (read as 1).
  std::string old("\x01\0\0\0", 4);
  old += bytes.substr(12, 48 + 4 + 5);
  KX3DRTRadiosity older;
  KXStreamBufferConst oldIn(old.data(), static_cast<unsigned>(old.size()));
  ASSERT_EQ(older.Unstream(oldIn), 0);
  ASSERT_EQ(older.maps.GetCount(), 1);
  EXPECT_EQ(older.maps[0].scale, 1);
  EXPECT_EQ(TextureBytes(older.maps[0].texture), "png-1");

  struct Case {
    char const* what;
    std::string bytes;
    char const* key;
  } const cases[] = {
      {"version 2", std::string("\xb8\xcd\xff\xff\x02\0\0\0\0\0\0\0", 12), "Unstream.UnsupportedVersion"},
      {"count beyond the bytes", std::string("\xb8\xcd\xff\xff\x01\0\0\0\xff\xff\xff\x0f", 12),
       "Unstream.BadCount"},
      {"negative count", std::string("\xfe\xff\xff\xff", 4), "Unstream.BadCount"},
      {"size beyond the bytes", bytes.substr(0, 12 + 48) + std::string("\xff\xff\xff\x7f", 4) + bytes.substr(64),
       "Unstream.BadSize"},
  };
  for (Case const& c : cases) {
    KX3DRTRadiosity bad;
    KXStreamBufferConst badIn(c.bytes.data(), static_cast<unsigned>(c.bytes.size()));
    KXError::GetLastError().Clear();
    EXPECT_EQ(bad.Unstream(badIn), 1) << c.what;
    EXPECT_TRUE(KXTest::HasErrorKey(c.key)) << c.what;
  }
}

}  // namespace

// The viewpoint: view matrix, projections, frustum planes, pick rays, near
// and far, reframing, the transform product, the XML element and the 44-byte
// wire form (golden bytes, and the probe verb against Python's struct), and
// the navigation pad values.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "KX3DViewpoint.h"
#include "KXNavigationPad.h"
#include "KXStreamBufferMemory.h"
#include "KXTestErrors.h"
#include "KXTestGeometry.h"
#include "KXTestKit.h"
#include "KXTestPrinters.h"
#include "KXTestText.h"
#include "KXXmlDom.h"
#include "KXXmlParser.h"

namespace {

constexpr float kPi = 3.14159265f;

using KXTest::ExpectNear;

std::string Hex(KXStreamBufferMemory& bytes) {
  std::string out;
  char hex[4];
  for (uint64_t i = 0; i < bytes.GetSize64(); ++i) {
    std::snprintf(hex, sizeof hex, "%02x", bytes.GetBuffer()[i]);
    out += hex;
  }
  return out;
}

TEST(KX3DViewpointTest, DefaultViewMatrixPutsTheSightOnTheAxis) {
  KX3DViewpoint v;
  KXTransform3 view;
  ASSERT_EQ(v.GetTransfo(view, 0), 0);
  ExpectNear(view * KXPoint3(-1, 0, -1), KXPoint3(0, 0, -1.4142135f));
  // The eye goes to the origin, the up to the picture's y axis.
  ExpectNear(view * v.eye, KXPoint3(0, 0, 0));
  KXVector3 up = view * v.up;
  EXPECT_NEAR(up.x, 0, 1e-6);
  EXPECT_GT(up.y, 0);
}

TEST(KX3DViewpointTest, ViewMatrixRefusesAnUpAlongTheSightAndMirrorsOnlyX) {
  KX3DViewpoint v;
  v.SetSight(KXVector3(0, 0, -1));
  KXTransform3 view;
  view.m[0] = 42;
  EXPECT_FAILS_WITH(v.GetTransfo(view, 0), "GetTransfo.BadUp");
  EXPECT_EQ(view.m[0], 42) << "the matrix is left unwritten";
  v.sight = KXVector3(0, 0, 0);  // a zero sight as Set leaves it for a target on the eye
  EXPECT_FAILS_WITH(v.GetTransfo(view, 0), "GetTransfo.BadUp");

  KX3DViewpoint w;
  w.eye = KXPoint3(3, -4, 5);
  w.SetSight(KXVector3(1, 2, -0.5f));
  KXTransform3 plain, mirrored;
  ASSERT_EQ(w.GetTransfo(plain, 0), 0);
  ASSERT_EQ(w.GetTransfo(mirrored, 1), 0);
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_EQ(mirrored(r, c), c == 0 ? -plain(r, c) : plain(r, c)) << r << c;
}

TEST(KX3DViewpointTest, ProjectionsMapNearAndFarToDepthsAndTheSightToTheRectangleCentre) {
  KX3DViewpoint v;
  v.fov = kPi / 2;
  float rx, ry;
  v.GetProjectionRatios(KX3DViewport(400, 300, 100, 50, 300, 150), rx, ry);
  EXPECT_NEAR(ry, 1, 1e-6);
  EXPECT_NEAR(rx, 0.5, 1e-6);

  // An off-centre rectangle: the sight lands on its centre pixel, points at
  // the near and far distances at depths 0 and 1.
  v.eye = KXPoint3(10, 20, 30);
  v.SetSight(KXVector3(0.3f, -1, 0.2f));
  KX3DViewport const vp(640, 480, 100, 40, 500, 340);
  KXTransform3 view, screen, projection;
  ASSERT_EQ(v.GetTransfo(view, 0), 0);
  ASSERT_EQ(v.GetScreenProjection(vp, 5, 500, screen), 0);
  ASSERT_EQ(v.GetProjection(vp, 5, 500, projection), 0);
  KXTransform3 const toScreen = view * screen;
  KXPoint3 const atNear = toScreen.Projection(v.eye + v.sight * 5);
  KXPoint3 const atFar = toScreen.Projection(v.eye + v.sight * 500);
  ExpectNear(atNear, KXPoint3(300, 190, 0), 1e-3f);
  ExpectNear(atFar, KXPoint3(300, 190, 1), 1e-3f);
  // The top edge of the field of view reaches the rectangle's top row.
  KXVector3 right = v.sight.Cross(v.up);
  right.Normalize();
  KXVector3 const top = v.sight + right.Cross(v.sight) * std::tan(v.fov / 2);
  EXPECT_NEAR(toScreen.Projection(v.eye + top * 50).y, 40, 1e-2);
  // The plain projection gives the view's normalised coordinates.
  KXPoint3 const ndc = (view * projection).Projection(v.eye + v.sight * 50);
  EXPECT_NEAR(ndc.x, 2 * 300.0f / 640 - 1, 1e-5);
  EXPECT_NEAR(ndc.y, 1 - 2 * 190.0f / 480, 1e-5);
}

TEST(KX3DViewpointTest, PlanesBoundWhatTheScreenProjectionShows) {
  KX3DViewpoint v;
  v.eye = KXPoint3(1, 2, 3);
  v.SetSight(KXVector3(-1, 0.5f, -0.25f));
  v.fov = 1.1f;
  KX3DViewport const vp(800, 600, 200, 100, 600, 400);
  KXPlane planes[4];
  v.GetPlanes(vp, planes[0], planes[1], planes[2], planes[3]);
  KXTransform3 view, screen;
  ASSERT_EQ(v.GetTransfo(view, 0), 0);
  ASSERT_EQ(v.GetScreenProjection(vp, 1, 1000, screen), 0);
  KXTransform3 const toScreen = view * screen;
  // Points at many depths, inside and outside the whole view.
  int inside = 0, outside = 0;
  for (float px = -200; px <= 1000; px += 50) {
    for (float py = -150; py <= 750; py += 50) {
      for (float depth : {2.0f, 40.0f, 700.0f}) {
        // The point at that pixel and depth, found back through the ray.
        KXPoint3 origin;
        KXVector3 direction;
        ASSERT_EQ(v.GetRay(KXVector2(px, py), vp, origin, direction), 0);
        KXPoint3 const p = origin + direction * depth;
        KXPoint3 const s = toScreen.Projection(p);
        ASSERT_NEAR(s.x, px, 0.05) << "GetRay and the screen projection agree";
        ASSERT_NEAR(s.y, py, 0.05);
        float lowest = 1e30f;
        for (KXPlane const& plane : planes) lowest = std::min(lowest, plane.GetValue(p) / depth);
        bool const in = px >= 0 && px <= 800 && py >= 0 && py <= 600;
        bool const edge = px == 0 || px == 800 || py == 0 || py == 600;
        if (in && edge) {
          EXPECT_NEAR(lowest, 0, 1e-5) << px << " " << py;
        } else if (in) {
          EXPECT_GT(lowest, 0) << px << " " << py;
          ++inside;
        } else {
          EXPECT_LT(lowest, 0) << px << " " << py;
          ++outside;
        }
      }
    }
  }
  EXPECT_GT(inside, 100);
  EXPECT_GT(outside, 100);

  // A bad up records the error and gives the planes of the world's frame.
  KX3DViewpoint bad;
  bad.SetSight(KXVector3(0, 0, 1));
  KXError::GetLastError().Clear();
  bad.GetPlanes(KX3DViewport::Whole(100, 100), planes[0], planes[1], planes[2], planes[3]);
  EXPECT_TRUE(KXTest::HasErrorKey("GetTransfo.BadUp"));
  EXPECT_NEAR(planes[0].GetValue(KXPoint3(0, 0, -1)), std::sin(bad.fov / 2), 1e-6) << "looking down −z, y up";
}

TEST(KX3DViewpointTest, RayThroughTheRectangleCentreIsTheSight) {
  KX3DViewpoint v;
  v.eye = KXPoint3(5, 5, 5);
  v.SetSight(KXVector3(1, 1, 0));
  KX3DViewport const vp(300, 200, 50, 20, 250, 180);
  KXPoint3 origin;
  KXVector3 direction;
  ASSERT_EQ(v.GetRay(KXVector2(150, 100), vp, origin, direction), 0);
  EXPECT_EQ(origin, v.eye);
  ExpectNear(direction, v.sight, 1e-6f);
  // Square pixels: 80 pixels right of the centre is as far off the sight as 80 up.
  ASSERT_EQ(v.GetRay(KXVector2(230, 100), vp, origin, direction), 0);
  KXVector3 sideways = direction - v.sight;
  ASSERT_EQ(v.GetRay(KXVector2(150, 20), vp, origin, direction), 0);
  EXPECT_NEAR(sideways.GetLength(), (direction - v.sight).GetLength(), 1e-6);
  EXPECT_NEAR((direction - v.sight).GetLength(), std::tan(v.fov / 2), 1e-6) << "the top row is fov/2 up";

  v.up = KXVector3(2, 2, 0);
  origin = KXPoint3(9, 9, 9);
  direction = KXVector3(7, 7, 7);
  EXPECT_FAILS_WITH(v.GetRay(KXVector2(0, 0), vp, origin, direction), "GetTransfo.BadUp");
  EXPECT_EQ(origin, v.eye) << "the origin is written first";
  EXPECT_EQ(direction, KXVector3(7, 7, 7));
}

TEST(KX3DViewpointTest, NearAndFarKeepTheNearPlaneOffTheEye) {
  struct Case {
    float radius, ahead, zNear, zFar;
  } const cases[] = {
      {2000, 2050, 100, 4050},                            // a large sphere round the eye: near at 100
      {2000, 5000, 3000, 7000}, {500, 3000, 50, 3500},    // 2500 is under ten radii: a tenth of the radius
      {500, 6000, 5500, 6500},  {500, -3000, 50, -2500},  // behind the eye: far is not clamped
  };
  KX3DViewpoint v;
  v.eye = KXPoint3(1, 2, 3);
  v.SetSight(KXVector3(0, 3, 4));
  for (Case const& c : cases) {
    float zNear = 0, zFar = 0;
    EXPECT_EQ(v.GetZNearZFar(KXSphere(c.radius, v.eye + v.sight * c.ahead), zNear, zFar), 0);
    EXPECT_NEAR(zNear, c.zNear, 1e-3) << c.radius << " " << c.ahead;
    EXPECT_NEAR(zFar, c.zFar, 1e-3) << c.radius << " " << c.ahead;
  }
}

TEST(KX3DViewpointTest, ReframeBacksTheEyeOffAlongTheSight) {
  KX3DViewpoint v;
  v.eye = KXPoint3(7, 8, 9);
  v.Reframe(KXSphere(0, KXPoint3(100, 0, 0)));
  EXPECT_EQ(v.eye, KXPoint3(7, 8, 9)) << "radius 0 changes nothing";
  v.Reframe(KXSphere(-1, KXPoint3(100, 0, 0)));
  EXPECT_EQ(v.eye, KXPoint3(7, 8, 9));
  v.fov = kPi / 2;
  v.SetSight(KXVector3(0, 1, 0));
  v.Reframe(KXSphere(1, KXPoint3(10, 20, 30)));
  ExpectNear(v.eye, KXPoint3(10, 20 - 1.4142135f, 30));
  EXPECT_EQ(v.sight, KXVector3(0, 1, 0));
}

TEST(KX3DViewpointTest, SetAndSetSightNormaliseAndKeepAZeroVector) {
  KX3DViewpoint v;
  v.SetSight(KXVector3(0, 3, 4));
  EXPECT_EQ(v.sight, KXVector3(0, 0.6f, 0.8f));
  v.SetSight(KXVector3(0, 0, 0));
  EXPECT_EQ(v.sight, KXVector3(0, 0, 0));
  v.Set(KXPoint3(1, 1, 1), KXPoint3(1, 1, 1));
  EXPECT_EQ(v.sight, KXVector3(0, 0, 0)) << "a target on the eye gives no NaN";
  v.Set(KXPoint3(1, 1, 1), KXPoint3(1, 1, -9));
  EXPECT_EQ(v.eye, KXPoint3(1, 1, 1));
  EXPECT_EQ(v.sight, KXVector3(0, 0, -1));
  EXPECT_EQ(v.up, KXVector3(0, 0, 1)) << "up and field of view stay";
}

TEST(KX3DViewpointTest, ComparisonCopiesNullAndTheTransformProduct) {
  KX3DViewpoint a;
  EXPECT_PRED_FORMAT2(KXTest::NotDifferent, a, KX3DViewpoint());
  EXPECT_EQ(KX3DViewpoint::Null.fov, 0);
  EXPECT_NE(a, KX3DViewpoint::Null);
  KX3DViewpoint b = a;
  b.refDistance = 7;
  EXPECT_NE(a, b) << "the reference distance counts";
  b = a;
  b.up.x = std::numeric_limits<float>::quiet_NaN();
  KX3DViewpoint c = b;
  EXPECT_NE(b, c) << "a member that is not a number always differs";

  KX3DViewpoint v;
  v.eye = KXPoint3(1, 2, 3);
  v.up = KXVector3(0, 0, 5);
  v.refDistance = 77;
  KX3DViewpoint same = KXTransform3() * v;
  EXPECT_EQ(same.eye, v.eye);
  ExpectNear(same.sight, v.sight, 1e-7f);  // renormalised
  EXPECT_EQ(same.up, v.up);
  EXPECT_EQ(same.fov, v.fov);
  EXPECT_EQ(same.refDistance, 2000) << "the reference distance is not carried";
  KXTransform3 scale;
  KXTransform3::GetScaling(KXVector3(2, 2, 2), scale);
  KXTransform3 move;
  KXTransform3::GetTranslation(KXVector3(10, 0, 0), move);
  KX3DViewpoint moved = (scale * move) * v;
  EXPECT_EQ(moved.eye, KXPoint3(12, 4, 6));
  ExpectNear(moved.sight, v.sight);
  EXPECT_EQ(moved.up, KXVector3(0, 0, 10)) << "the up is not normalised";
}

TEST(KX3DViewpointTest, XmlElementRoundTripsExactlyThroughStoredText) {
  KX3DViewpoint v;
  v.eye = KXPoint3(1234.5678f, -0.001f, 3e7f);
  v.SetSight(KXVector3(0.3f, 0.4f, -0.5f));
  v.up = KXVector3(0.1f, 0.2f, 0.97f);
  v.fov = 0.7853982f;
  KXXmlDom dom;
  EXPECT_EQ(v.Stream(dom), 0);
  EXPECT_EQ(dom.name, KXString(u"Viewpoint"));
  ASSERT_EQ(dom.children.count, 3);
  EXPECT_EQ(dom.children[0].name, KXString(u"Sight"));
  EXPECT_EQ(dom.children[1].name, KXString(u"Up"));
  EXPECT_EQ(dom.children[2].name, KXString(u"Eye"));
  EXPECT_EQ(dom.GetAttribute(KXString(u"FOV")), KXString(u"0.7853982"));
  EXPECT_EQ(dom.children[2].GetAttribute(KXString(u"X")), KXString(u"1234.5677"));

  // Through the XML writer and reader, as a file stores it.
  KXStreamBufferMemory text;
  ASSERT_EQ(KXXmlParser::Stream(dom, text, 0, 1), 0);
  ASSERT_EQ(text.SetPos64(0), 0);
  KXXmlDom read;
  ASSERT_EQ(KXXmlParser::Parse(text, read), 0);
  KX3DViewpoint back;
  back.refDistance = 55;
  ASSERT_EQ(back.Unstream(read), 0);
  EXPECT_EQ(back.eye, v.eye);
  EXPECT_EQ(back.sight, v.sight);
  EXPECT_EQ(back.up, v.up);
  EXPECT_EQ(back.fov, v.fov) << "π/4 comes back exactly";
  EXPECT_EQ(back.refDistance, 55) << "the reading viewpoint's reference distance stays";
}

TEST(KX3DViewpointTest, XmlReadingOfPartialAndForeignElements) {
  KXXmlDom dom;
  dom.name = KXString(u"Viewpoint");
  KXXmlDom& eye = *dom.children.Add();
  eye.name = KXString(u"Eye");
  eye.attributes.Set(KXString(u"X"), KXString(u"4.5"));
  KXXmlDom& other = *dom.children.Add();
  other.name = KXString(u"Target");
  other.attributes.Set(KXString(u"X"), KXString(u"99"));
  KXXmlDom& sight = *dom.children.Add();
  sight.name = KXString(u"Sight");
  sight.attributes.Set(KXString(u"Z"), KXString(u"-3"));
  KX3DViewpoint v;
  v.up = KXVector3(0, 1, 0);
  ASSERT_EQ(v.Unstream(dom), 0);
  EXPECT_EQ(v.fov, 0) << "no FOV attribute reads as 0";
  EXPECT_EQ(v.eye, KXPoint3(4.5f, 0, 0)) << "missing coordinates read as 0";
  EXPECT_EQ(v.sight, KXVector3(0, 0, -3)) << "the sight is not normalised";
  EXPECT_EQ(v.up, KXVector3(0, 1, 0)) << "an absent child keeps its member";

  dom.name = KXString(u"Camera");
  KX3DViewpoint w;
  EXPECT_FAILS_WITH(w.Unstream(dom), "Unstream.Unrecognized");
  EXPECT_EQ(KXTest::Utf8(KXError::GetLastError()[0].arguments[0]), "Camera");
  EXPECT_PRED_FORMAT2(KXTest::NotDifferent, w, KX3DViewpoint()) << "nothing changed";
}

TEST(KX3DViewpointTest, WireFormIsElevenLittleEndianFloats) {
  KX3DViewpoint v;
  KXStreamBufferMemory bytes;
  ASSERT_EQ(v.StreamBytes(bytes), 0);
  ASSERT_EQ(bytes.GetSize64(), 44u);
  EXPECT_EQ(Hex(bytes), "000000000000000000000000f30435bf00000000f30435bf00000000000000000000803fdb0f493f0000fa44");

  KX3DViewpoint w;
  w.eye = KXPoint3(1.5f, -2, 3e5f);
  w.sight = KXVector3(0, 0.6f, 0.8f);
  w.fov = 1.0471976f;
  w.refDistance = -7;
  KXStreamBufferMemory more;
  ASSERT_EQ(w.StreamBytes(more), 0);
  ASSERT_EQ(more.SetPos64(0), 0);
  KX3DViewpoint back;
  ASSERT_EQ(back.UnstreamBytes(more), 0);
  EXPECT_PRED_FORMAT2(KXTest::NotDifferent, back, w) << "all eleven members, the reference distance included";

  // Fewer than 44 bytes: refused, nothing taken.
  KXStreamBufferMemory cut;
  ASSERT_EQ(cut.Write(more.GetBuffer(), 40), 0);
  ASSERT_EQ(cut.SetPos64(0), 0);
  KX3DViewpoint untouched;
  EXPECT_EQ(untouched.UnstreamBytes(cut), 1);
  EXPECT_PRED_FORMAT2(KXTest::NotDifferent, untouched, KX3DViewpoint());
}

TEST(KX3DViewpointTest, ProbeWireFormAgreesWithPythonStruct) {
  KX_REQUIRE_PROGRAM("python3", "python3");
  struct Case {
    std::vector<std::string> args;
  } const cases[] = {
      {{"0", "0", "0", "-0.70710677", "0", "-0.70710677", "0", "0", "1", "0.7853982", "2000"}},
      {{"1.5", "-2", "300000", "0", "0.6", "0.8", "0", "0", "1", "1.0471976", "-7"}},
      {{"-0", "1e-40", "3.4028235e38", "1e-3", "-1e-3", "7", "0.1", "0.2", "0.3", "0", "1e20"}},
  };
  for (Case const& c : cases) {
    std::vector<std::string> argv = {"viewpoint-bytes"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    KXTest::RunResult ours = KXTest::Probe(argv);
    ASSERT_EQ(ours.status, 0) << ours.err;
    std::string script = "import struct,sys; print(struct.pack('<11f', *map(float, sys.argv[1:])).hex())";
    std::vector<std::string> python = {"/usr/bin/python3", "-c", script};
    python.insert(python.end(), c.args.begin(), c.args.end());
    KXTest::RunResult theirs = KXTest::Run(python);
    ASSERT_EQ(theirs.status, 0) << theirs.err;
    EXPECT_EQ(ours.out, theirs.out);
    EXPECT_EQ(ours.out.size(), 89u);
  }
  KXTest::RunResult bad = KXTest::Probe({"viewpoint-bytes", "1", "2", "3", "4", "5", "6", "7", "8", "9", "x", "1"});
  EXPECT_NE(bad.status, 0);
}

TEST(KX3DViewpointTest, NavigationPadValues) {
  EXPECT_NE(KXNavigationPad::NP_Up, KXNavigationPad::NP_Idle);
  EXPECT_EQ(KXNavigationPad(0, 1), KXNavigationPad::NP_Up);
  EXPECT_EQ(KXNavigationPad(-1, 0), KXNavigationPad::NP_Left);
  EXPECT_NE(KXNavigationPad::NP_Right, KXNavigationPad::NP_Left);
  EXPECT_NE(KXNavigationPad::NP_Down, KXNavigationPad::NP_Up);
  float const nan = std::numeric_limits<float>::quiet_NaN();
  EXPECT_NE(KXNavigationPad(nan, 0), KXNavigationPad(nan, 0));
}

}  // namespace

// The sunlight direction of a scene location: the sun overhead at the
// equinox, the winter sun, the default place and time, north turned, a leap
// year after February, and the hour angle brought back into [-pi, pi].

#include "KX3DSceneLocation.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

struct SunCase {
  char const* what;
  KXFloat latitude, longitude, north;
  int year, month, day, hour, minute;
  KXVector3 expected;
};

TEST(KX3DSceneLocationTest, SunlightDirections) {
  SunCase const cases[] = {
      {"equinox noon at 0 N 0 E: straight down", 0, 0, 0, 2009, 3, 21, 12, 0, {0, 0, -1}},
      {"leap year after February: same day number", 0, 0, 0, 2008, 3, 21, 12, 0, {0, 0, -1}},
      {"1 January noon", 0, 0, 0, 2009, 1, 1, 12, 0, {0, 0.3896f, -0.9210f}},
      {"default place and time", 48.8583f, 2.29449f, 0, 2008, 3, 15, 13, 12, {0.3465f, 0.7335f, -0.5848f}},
      {"north a quarter turn", 48.8583f, 2.29449f, 3.1415927f / 2, 2008, 3, 15, 13, 12, {0.7335f, -0.3465f, -0.5848f}},
      {"hour angle 345 degrees wraps to -15", 0, 180, 0, 2009, 3, 21, 23, 0, {-0.258819f, 0, -0.965926f}},
      {"longitude -180: the same hour angle", 0, -180, 0, 2009, 3, 21, 23, 0, {-0.258819f, 0, -0.965926f}},
  };
  for (SunCase const& c : cases) {
    KX3DSceneLocation location;
    location.latitude = c.latitude;
    location.longitude = c.longitude;
    location.north = c.north;
    location.time = KXTime::FromUTC(c.year, c.month, c.day, c.hour, c.minute, 0);
    KXVector3 const v = location.GetSunLightDirection();
    EXPECT_NEAR(v.x, c.expected.x, 1e-4) << c.what;
    EXPECT_NEAR(v.y, c.expected.y, 1e-4) << c.what;
    EXPECT_NEAR(v.z, c.expected.z, 1e-4) << c.what;
    EXPECT_NEAR(std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z), 1, 1e-5) << c.what;
  }
}

TEST(KX3DSceneLocationTest, ANewLocationHoldsTheDefaults) {
  KX3DSceneLocation location;
  EXPECT_FLOAT_EQ(location.latitude, 48.8583f);
  EXPECT_FLOAT_EQ(location.longitude, 2.29449f);
  EXPECT_EQ(location.altitude, 0);
  EXPECT_EQ(location.north, 0);
  EXPECT_EQ(location.time.GetTicks(), KXTime::FromUTC(2008, 3, 15, 13, 12, 0).GetTicks());
  EXPECT_EQ(KX3DSceneLocation::_DefaultLocation.time.GetTicks(), location.time.GetTicks());
  location.altitude = 8000;  // plays no part in the direction
  KXVector3 const v = location.GetSunLightDirection();
  KXVector3 const d = KX3DSceneLocation::_DefaultLocation.GetSunLightDirection();
  EXPECT_EQ(v.x, d.x);
  EXPECT_EQ(v.y, d.y);
  EXPECT_EQ(v.z, d.z);
}

}  // namespace

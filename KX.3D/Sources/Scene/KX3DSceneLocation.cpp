#include "KX3DSceneLocation.h"

#include <cmath>

#include "KXTransform3.h"

KX_DEFINE_TYPE(KX3DSceneLocation, KXObject)

// In this order: the default location copies the default time.
KXTime const KX3DSceneLocation::_DefaultTime = KXTime::FromUTC(2008, 3, 15, 13, 12, 0);
KX3DSceneLocation KX3DSceneLocation::_DefaultLocation;

namespace {

/// Days before the first of each month, February counting 28 days.
constexpr int kDaysBefore[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};

constexpr KXFloat kPi = 3.1415927f;

}  // namespace

KX3DSceneLocation::KX3DSceneLocation() : time(_DefaultTime) {}

KX3DSceneLocation::~KX3DSceneLocation() = default;

KXVector3 KX3DSceneLocation::GetSunLightDirection() const {
  int year, month, day, hour, minute, second;
  time.GetUTC(year, month, day, hour, minute, second);
  KXFloat const dayOfYear = static_cast<KXFloat>(day + kDaysBefore[month - 1]);
  KXFloat const declination = 0.4092797f * std::sin((dayOfYear - 80) * 6.2831855f / 365);
  KXFloat hourAngle = (static_cast<KXFloat>(hour - 12) + static_cast<KXFloat>(minute) / 60 +
                       static_cast<KXFloat>(second) / 3600) *
                          0.2617994f +
                      longitude * kPi / 180;
  while (hourAngle > kPi) hourAngle -= 2 * kPi;
  while (hourAngle < -kPi) hourAngle += 2 * kPi;
  KXVector3 const v(std::sin(hourAngle) * std::cos(declination), -std::sin(declination),
                    -std::cos(hourAngle) * std::cos(declination));
  // Tilted by the latitude about x, then turned by north about z, each as
  // the row vector times the rotation.
  KXTransform3 tilt, turn;
  (void)KXTransform3::GetRotationX(-kPi * latitude / 180, tilt);
  (void)KXTransform3::GetRotationZ(north, turn);
  return turn * (tilt * v);
}

#pragma once
// KX3DSceneLocation: where a scene stands on the Earth and when: a
// geographic position, the direction of north in the scene and a date and
// time, from which the direction of the sunlight follows for the sun light
// and its shadows. A scene refers to its location; a scene without one uses
// the default location (Paris, 15 March 2008, 13:12 UTC).

#include "KXObject.h"
#include "KXTime.h"
#include "KXType.h"
#include "KXVector3.h"

class KX3DSceneLocation : public KXObject {
  KX_DECLARE_TYPE()

 public:
  /// A location with the default values.
  KX3DSceneLocation();
  ~KX3DSceneLocation() override;

  /// The direction in which sunlight travels at this place and time, in the
  /// scene's frame (z up, north turned by `north`), of length 1 up to
  /// rounding; its z is negative while the sun is up. Computed in 32-bit
  /// floats from the day of the year (February always 28 days), the solar
  /// declination and the hour angle of the UTC time at this longitude.
  KXVector3 GetSunLightDirection() const;

  /// Degrees, north positive.
  KXFloat latitude = 48.8583f;
  /// Degrees, east positive.
  KXFloat longitude = 2.29449f;
  /// Altitude of the place; the sunlight direction does not use it.
  KXFloat altitude = 0;
  /// Angle of north about the scene's vertical axis, in radians.
  KXFloat north = 0;
  /// Date and time of the scene.
  KXTime time;

  /// 15 March 2008, 13:12:00 UTC.
  static KXTime const _DefaultTime;
  /// The location of a scene that has none.
  static KX3DSceneLocation _DefaultLocation;
};

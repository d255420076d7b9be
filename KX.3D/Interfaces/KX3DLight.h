#pragma once
// KX3DLight: an ambient or directional light as a plain value, given in
// lists to the builders of environment cube maps (diffuse lighting and
// highlights).

#include "KXUIColor.h"
#include "KXVector3.h"

class KX3DLight {
 public:
  enum Kind : KXInteger { Ambient = 0, Directional = 1 };

  /// A directional light travelling along the direction, stored at unit
  /// length; a zero direction stays zero.
  static KX3DLight CreateDirectional(KXUIColor colour, KXVector3 const& direction);
  /// An ambient light: zero direction.
  static KX3DLight CreateAmbient(KXUIColor colour);

  KXUIColor colour;
  KXInteger kind = Ambient;
  KXVector3 direction;
};

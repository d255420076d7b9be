#include "KX3DLight.h"

KX3DLight KX3DLight::CreateDirectional(KXUIColor colour, KXVector3 const& direction) {
  KX3DLight light;
  light.colour = colour;
  light.kind = Directional;
  KXFloat const length = direction.GetLength();
  // A zero vector gives no direction; it stays zero rather than NaN.
  light.direction = length > 0 ? direction / length : KXVector3();
  return light;
}

KX3DLight KX3DLight::CreateAmbient(KXUIColor colour) {
  KX3DLight light;
  light.colour = colour;
  light.kind = Ambient;
  return light;
}

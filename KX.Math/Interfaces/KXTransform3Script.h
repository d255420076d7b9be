#pragma once
// KXTransform3Script: the reference-counted 3D transform that scripts hold,
// the identity when made. Its method table (class "KXTransform3Script";
// "Finalize", "GetTranslation", "GetRotationX", "GetRotationY",
// "GetRotationZ", "Cross", "CrossPoint"; arguments "iAngle", "iTransfo",
// "iPoint", "oPoint") is registered by the generated script interface.

#include "KXObject.h"
#include "KXPoint3Script.h"
#include "KXTransform3.h"
#include "KXType.h"

class KXTransform3Script : public KXObject {
  KX_DECLARE_TYPE()

 public:
  KXTransform3 transform;

  KXTransform3Script() = default;

  /// The held transform becomes the translation by (x, y, z); returns 0.
  int GetTranslation(KXFloat x, KXFloat y, KXFloat z);
  /// The held transform becomes KXTransform3's fixed rotation; returns 0.
  int GetRotationX(KXFloat iAngle);
  int GetRotationY(KXFloat iAngle);
  int GetRotationZ(KXFloat iAngle);
  /// The held transform becomes held × other (the held one applies first).
  /// 0, or 1 with "iTransfo.iTransfoNULL" for a null reference.
  [[nodiscard]] int Cross(R<KXTransform3Script> const& iTransfo);
  /// Creates a new point, the given point transformed by the held transform,
  /// and stores it in oPoint (the script owns it). 0, or 1 with
  /// "iTransfo.iPointNULL" for a null iPoint (nothing is created).
  [[nodiscard]] int CrossPoint(R<KXPoint3Script> const& iPoint, R<KXPoint3Script>& oPoint);
  /// Deletes this object; returns 0.
  int Finalize();
};

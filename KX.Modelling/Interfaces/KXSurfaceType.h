#pragma once
// KXSurfaceType: a kind of surface given by a reference direction and a
// precision: surfaces of the kind face along "normal", or are perpendicular
// to "perpendicular" (both triples). The component model tags the faces of
// a component with the kinds it lists. Two default kinds, "Horizontal"
// (normal up) and "Vertical" (perpendicular to up), are made once, outside
// any document, and found by name.

#include "KXModelObject.h"

class KXSurfaceType : public KXSpecification {
  KX_DECLARE_TYPE()
  KX_SCHEMA_MEMBERS(KXSurfaceType)

 public:
  static KXString const kHorizontal;
  static KXString const kVertical;

  KXSurfaceType() = default;
  ~KXSurfaceType() override;

  double GetPrecision() const { return Getprecision(); }
  /// The active triples of "normal" and "perpendicular"; empty when none.
  R<KXSpecification> GetNormal() const;
  R<KXSpecification> GetPerpendicular() const;

  /// Makes the two default kinds, once.
  static void Initialize();
  /// The default kind of the name; empty when none.
  static R<KXSpecification> GetSurface(KXString const& name);

  static KXTDictionary<KXString, R<KXSpecification>> _defaultSurfaces;
};
